#pragma once

#include "l10n/l10n_text.h"

// Texts of the sync badge and the sync block of Settings.
#define BORVIK_TEXTS_SYNC(T, P)                                                                           \
    T(syncing, "Syncing", "Синхронизация…", "Sinxronlanmoqda")                                            \
    T(error, "Sync error", "Ошибка синхронизации", "Sinxronlash xatosi")                                  \
    T(offline, "Offline", "Офлайн", "Offline")                                                            \
    T(synced, "Synced", "Синхронизировано", "Sinxronlangan")                                              \
    T(pending, "%1 pending", "%1 в очереди", "%1 ta kutmoqda")                                            \
    T(heading, "Sync", "Синхронизация", "Sinxronizatsiya")                                                \
    T(notYet, "Not synced yet", "Ещё не синхронизировано", "Hali sinxronlanmagan")                        \
    T(last, "Last: %1", "Последняя: %1", "Oxirgi: %1")                                                    \
    T(syncNow, "Sync now", "Синхронизировать", "Sinxronlash")                                             \
    T(offlineNote, "You're working offline. Data is saved on this device.",                               \
      "Вы работаете офлайн. Данные сохраняются на устройстве.",                                           \
      "Offline ishlayapsiz. Ma'lumot qurilmada saqlanadi.")                                               \
    T(fullReload, "Full reload", "Полная перезагрузка", "To'liq qayta yuklash")                           \
    T(fullReloadMessage, "Server data will be downloaded again. Your unsent entries will be kept.",       \
      "Данные будут загружены заново. Неотправленные записи сохранятся.",                                 \
      "Server ma'lumotlari qaytadan yuklanadi. Yuborilmagan yozuvlaringiz saqlanadi.")                    \
    T(confirm, "Confirm", "Подтвердить", "Tasdiqlash")                                                    \
    T(entriesSynced, "%1 entries synced", "Синхронизировано записей: %1", "%1 ta yozuv sinxronlandi")     \
    T(errors, "Errors", "Ошибки", "Xatoliklar")                                                           \
    T(retry, "Retry", "Повторить", "Qayta urinish")

BORVIK_L10N_AREA(sync, BORVIK_TEXTS_SYNC)
