/*
 * Gathers the wording for unlocking with a PIN, setting, changing or removing it, and for
 * auto-lock, in one macro list that produces nothing until it is expanded with two macros, T and
 * P. T entries carry a name and one text each in English, Russian and Uzbek, in that order. P
 * entries are for texts with a count, %n, and carry six: English singular and plural, three
 * Russian forms, one Uzbek. The order is the only thing that ties a text to its language, so a
 * swapped pair still compiles and shows the wrong language.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the PIN lock screen and the Security section of Settings.
#define BORVIK_TEXTS_SECURITY(T, P)                                                                           \
    T(productName, "Borvik", "Borvik", "Borvik")                                                              \
    T(enterPin, "Enter PIN", "Введите PIN", "PIN kiriting")                                                   \
    T(unlock, "Unlock", "Открыть", "Ochish")                                                                  \
    P(wrongPin, "Wrong PIN. %n attempt left", "Wrong PIN. %n attempts left", "Неверно. Осталось попыток: %n", \
      "Неверно. Осталось попыток: %n", "Неверно. Осталось попыток: %n", "Noto'g'ri. %n urinish qoldi")        \
    P(lockedOut, "Too many wrong attempts. Wait %n second", "Too many wrong attempts. Wait %n seconds",       \
      "Слишком много ошибок. Подождите %n сек.", "Слишком много ошибок. Подождите %n сек.",                   \
      "Слишком много ошибок. Подождите %n сек.", "Ko'p xato bo'ldi. %n soniya kuting")                        \
    T(logOutOfAccount, "Log out of account", "Выйти из аккаунта", "Akkauntdan chiqish")                       \
    T(forgotPin,                                                                                              \
      "Forgot your PIN? Log out and log back in with your password. The PIN will be removed; your data stays.", \
      "Забыли PIN — выйдите и войдите заново по паролю. PIN сбросится, данные останутся.",                    \
      "PIN'ni unutgan bo'lsangiz — akkauntdan chiqib, parol bilan qayta kiring. PIN o'chadi, ma'lumotlar "   \
      "joyida qoladi.")                                                                                       \
    T(security, "Security", "Безопасность", "Xavfsizlik")                                                     \
    T(setPin, "Set PIN", "Установить PIN", "PIN o'rnatish")                                                   \
    T(changePin, "Change PIN", "Сменить PIN", "PIN o'zgartirish")                                             \
    T(removePin, "Remove PIN", "Убрать PIN", "PIN o'chirish")                                                 \
    T(autoLock, "Auto-lock", "Автоблокировка", "Avto-qulf")                                                   \
    T(off, "Off", "Выкл.", "O'chiq")                                                                          \
    P(minutes, "%n min", "%n min", "%n мин.", "%n мин.", "%n мин.", "%n daqiqa")                              \
    T(currentPin, "Current PIN", "Текущий PIN", "Joriy PIN")                                                  \
    T(cancel, "Cancel", "Отмена", "Bekor qilish")                                                             \
    T(confirm, "Confirm", "Подтвердить", "Tasdiqlash")                                                        \
    T(newPin, "New PIN (4–6 digits)", "Новый PIN (4–6 цифр)", "Yangi PIN (4–6 raqam)")                        \
    T(repeatPin, "Repeat PIN", "Повторите PIN", "PIN'ni takrorlang")                                          \
    T(save, "Save", "Сохранить", "Saqlash")                                                                   \
    T(enterDigits, "Enter 4–6 digits", "Введите 4–6 цифр", "4–6 raqam kiriting")                              \
    T(pinsDontMatch, "PINs don't match", "PIN не совпадают", "PIN'lar mos kelmadi")                           \
    T(pinSet, "PIN set. You'll be asked for it when the app opens.",                                         \
      "PIN установлен. Теперь он запрашивается при входе.", "PIN o'rnatildi. Endi dastur ochilishida so'raladi.") \
    T(pinRemoved, "PIN removed", "PIN убран", "PIN o'chirildi")

// The list goes in by name, without parentheses, so it is not expanded at this point and the area
// macro can supply its own T and P. In wrongPin, a count of 1 reads "1 attempt left" and 3 reads
// "3 attempts left"; the Russian puts the number after the noun, so one wording fills all three
// slots. The 4–6 digit range is plain text in newPin and enterDigits, in three languages each, so
// a new PIN length means editing six strings. The Uzbek forgotPin is two adjacent literals that
// the compiler joins; a comma between them would add an argument.
BORVIK_L10N_AREA(security, BORVIK_TEXTS_SECURITY)
