#pragma once

#include "l10n/l10n_text.h"

// Texts of the sync badge and the sync block of Settings.
#define BORVIK_TEXTS_SYNC(T, P)                                                                           \
    T(syncing, "Syncing", "Синхронизация…", "Sinxronlanmoqda")                                            \
    T(error, "Sync error", "Ошибка синхронизации", "Sinxronlash xatosi")                                  \
    T(offline, "Offline", "Офлайн", "Offline")                                                            \
    T(synced, "Synced", "Синхронизировано", "Sinxronlangan")                                              \
    P(pending, "%n pending", "%n pending", "%n в очереди", "%n в очереди", "%n в очереди",                \
      "%n ta kutmoqda")                                                                                   \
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
    P(entriesSynced, "%n entry synced", "%n entries synced", "Синхронизировано записей: %n",              \
      "Синхронизировано записей: %n", "Синхронизировано записей: %n", "%n ta yozuv sinxronlandi")         \
    T(errors, "Errors", "Ошибки", "Xatoliklar")                                                           \
    T(retry, "Retry", "Повторить", "Qayta urinish")

BORVIK_L10N_AREA(sync, BORVIK_TEXTS_SYNC)
