/*
 * Supplies the wording for language, appearance, money format, reminders, desktop behaviour, the
 * About details and logging out, as a macro list handed to the area macro under the name settings.
 * Plain texts go through T with English, Russian and Uzbek in that order; the one text that
 * depends on a number, unsentEntries, goes through P with its singular and plural forms. The three
 * language names are the same in every slot, each written in its own language, so users can find
 * theirs whichever language is showing. The list must be defined above the line that passes it on.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the Settings screen and its About dialog.
#define BORVIK_TEXTS_SETTINGS(T, P)                                                                           \
    T(title, "Settings", "Настройки", "Sozlamalar")                                                           \
    T(language, "Language", "Язык", "Til")                                                                    \
    T(uzbek, "O'zbekcha", "O'zbekcha", "O'zbekcha")                                                           \
    T(russian, "Русский", "Русский", "Русский")                                                               \
    T(english, "English", "English", "English")                                                               \
    T(systemDefault, "System default", "Как в системе", "Tizim bo'yicha")                                     \
    T(appearance, "Appearance", "Оформление", "Ko'rinish")                                                    \
    T(light, "Light", "Светлое", "Yorug'")                                                                    \
    T(dark, "Dark", "Тёмное", "Qorong'i")                                                                     \
    T(moneyFormat, "Money format", "Формат денег", "Pul formati")                                             \
    T(tiyinWhenPresent, "Tiyin only when present: 1 250 000", "Тийин только если есть: 1 250 000",           \
      "Tiyin faqat bo'lsa: 1 250 000")                                                                        \
    T(alwaysTiyin, "Always with tiyin: 1 250 000,00", "Всегда с тийинами: 1 250 000,00",                     \
      "Har doim tiyin bilan: 1 250 000,00")                                                                   \
    T(dailyReminder, "Daily reminder", "Ежедневное напоминание", "Kunlik eslatma")                            \
    T(notificationsUnavailable,                                                                               \
      "Notifications aren't available on this device — you'll be reminded when the app opens",               \
      "На этом устройстве уведомлений нет — напомним при запуске",                                            \
      "Bu qurilmada bildirishnoma yo'q — dastur ochilganda eslatiladi")                                       \
    T(desktop, "Desktop", "Компьютер", "Kompyuter")                                                           \
    T(startWithWindows, "Start with Windows", "Запускать вместе с Windows", "Windows bilan ishga tushish")     \
    T(startWithSystem, "Start with the system", "Запускать вместе с системой", "Tizim bilan ishga tushish")   \
    T(keepInTray, "Keep in tray when closed", "При закрытии сворачивать в трей", "Yopilganda tray'da qolsin") \
    T(keepInTrayHint, "To fully exit, use the tray icon menu.", "Полный выход — через меню значка в трее.",   \
      "To'liq chiqish — pastdagi tray belgisi menyusidan.")                                                   \
    T(about, "About", "О программе", "Dastur haqida")                                                         \
    T(version, "Version ", "Версия ", "Versiya ")                                                             \
    T(website, "Website: ", "Сайт: ", "Sayt: ")                                                               \
    T(close, "Close", "Закрыть", "Yopish")                                                                    \
    T(logOut, "Log out", "Выйти", "Chiqish")                                                                  \
    T(logOutQuestion, "Log out of your account?", "Выйти из аккаунта?", "Hisobdan chiqmoqchimisiz?")          \
    P(unsentEntries, "%n entry hasn't been sent yet; it waits here until you log in again. Log out anyway?",  \
      "%n entries haven't been sent yet; they wait here until you log in again. Log out anyway?",             \
      "%n запись ещё не отправлена; она ждёт здесь, пока вы снова не войдёте. Всё равно выйти?",             \
      "%n записи ещё не отправлены; они ждут здесь, пока вы снова не войдёте. Всё равно выйти?",             \
      "%n записей ещё не отправлены; они ждут здесь, пока вы снова не войдёте. Всё равно выйти?",            \
      "%n ta yozuv hali yuborilmagan; ular siz qayta kirguningizcha shu yerda kutadi. Baribir chiqasizmi?")

// Russian needs three forms, and unsentEntries is where they really differ: by the grammar 1 and
// 21 take "запись", 3 and 24 take "записи", 5 and 11 take "записей", so the slots must stay in
// that order. Its wording promises that unsent entries wait on the device until the next login, so
// it has to change if logging out ever drops them. The texts for version and website end in a
// space, which separates them from a value placed after them. The two money format labels show the
// same whole amount, 1 250 000, with and without ",00", using a comma as the decimal mark.
BORVIK_L10N_AREA(settings, BORVIK_TEXTS_SETTINGS)
