/*
 * Words the whole course of a backup and a restore: the section in Settings, the password prompts,
 * the confirmation, the progress messages and the reasons a backup is refused. BORVIK_TEXTS_BACKUP
 * lists them as T entries with English, Russian and Uzbek texts in that order, and the closing
 * line registers them as the area backup. Each line of the list but the last ends in a backslash,
 * which is what keeps the macro going. An entry appended at the end therefore needs a backslash on
 * the line before it, or it falls outside the list.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the backup and restore actions in Settings.
#define BORVIK_TEXTS_BACKUP(T, P)                                                                            \
    T(sectionTitle, "Data", "Данные", "Ma'lumotlar")                                                         \
    T(backupTitle, "Backup (.bvk)", "Резервная копия (.bvk)", "Zaxira nusxa (.bvk)")                         \
    T(backupSubtitle,                                                                                        \
      "Your whole ledger in one password-protected file. Saving it to your Telegram \"Saved Messages\" is "  \
      "enough.",                                                                                             \
      "Вся книга в одном файле под паролем. Хранить можно хоть в «Избранном» Telegram.",                     \
      "Butun daftar bitta parollangan faylda. Telegram'ning o'zingizga yozadigan joyida saqlash ham yetadi.") \
    T(restoreTitle, "Restore from backup", "Восстановить из копии", "Nusxadan tiklash")                      \
    T(backupReady, "Backup ready. Keep the file in a safe place.",                                           \
      "Копия готова. Сохраните файл в надёжном месте.", "Zaxira tayyor. Faylni xavfsiz joyga saqlang.")      \
    T(restoreConfirm,                                                                                        \
      "The current data on this device will be REPLACED with the backup. The backup was made on %1. "        \
      "Continue?",                                                                                           \
      "Текущие данные на этом устройстве будут ЗАМЕНЕНЫ данными из копии. Копия сделана %1. Продолжить?",    \
      "Bu qurilmadagi hozirgi ma'lumotlar zaxiradagisi bilan ALMASHTIRILADI. Zaxira %1 da olingan. "         \
      "Davom etasizmi?")                                                                                     \
    T(makingBackup, "Making the backup… It takes a moment on a large ledger.",                                \
      "Создаётся резервная копия… На большой базе это займёт немного времени.",                              \
      "Zaxira nusxa tayyorlanmoqda… Katta bazada biroz vaqt oladi.")                                         \
    T(restoring, "Restoring… Don't close the app.", "Восстановление… Не закрывайте приложение.",             \
      "Tiklanmoqda… Dasturni yopmang.")                                                                      \
    T(finishingRestore, "Finishing the restore…", "Завершаем восстановление…", "Tiklash yakunlanmoqda…")       \
    T(restored, "Restored. Syncing with the server has started.", "Восстановлено. Началась сверка с сервером.", \
      "Tiklandi. Server bilan solishtirish boshlandi.")                                                      \
    T(notABackup, "This isn't a Borvik backup.", "Это не резервная копия Borvik.", "Bu Borvik zaxirasi emas.") \
    T(wrongPassword, "Wrong password (or the file is damaged).", "Неверный пароль (или файл повреждён).",    \
      "Parol noto'g'ri (yoki fayl shikastlangan).")                                                          \
    T(newerSchema, "This backup was made in a newer version of the app. Update the app first.",              \
      "Копия сделана в более новой версии приложения. Сначала обновите приложение.",                         \
      "Bu zaxira dasturning yangiroq versiyasida olingan. Avval dasturni yangilang.")                        \
    T(differentShop, "This backup belongs to another shop. Log in with that account.",                       \
      "Эта копия другого магазина. Войдите в тот аккаунт.",                                                  \
      "Bu zaxira boshqa do'konniki. O'sha akkaunt bilan kiring.")                                            \
    T(passwordLabel, "Backup password", "Пароль копии", "Zaxira paroli")                                     \
    T(repeatPassword, "Repeat password", "Повторите пароль", "Parolni takrorlang")                           \
    T(passwordsDiffer, "Passwords don't match", "Пароли не совпадают", "Parollar mos kelmadi")               \
    T(passwordWarning, "NOBODY can open the file without this password — not even us. Write it down.",      \
      "Без этого пароля файл не откроет НИКТО — и мы тоже. Запишите его.",                                   \
      "Bu parolsiz faylni HECH KIM ocha olmaydi — biz ham. Yozib qo'ying.")                                  \
    T(confirm, "Confirm", "Подтвердить", "Tasdiqlash")                                                     \
    T(enterPassword, "Enter the backup's password", "Введите пароль копии", "Zaxira parolini kiriting")      \
    T(backupFiles, "Borvik backups (*.bvk)", "Резервные копии Borvik (*.bvk)", "Borvik zaxiralari (*.bvk)")

// The refusals are kept apart because each asks something different of the user: newerSchema to
// update the app, differentShop to log in with another account. wrongPassword names both a wrong
// password and a damaged file, so it tells the user that either may be the cause. In
// restoreConfirm the %1 takes the time the backup was made, and its place differs: it ends the
// sentence in English and Russian, but in Uzbek it stands before "da olingan", so the inserted
// value must read well in both positions. The extension .bvk is written into backupTitle and
// backupFiles in all three languages and has to change in them together.
BORVIK_L10N_AREA(backup, BORVIK_TEXTS_BACKUP)
