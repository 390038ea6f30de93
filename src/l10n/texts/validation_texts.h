/*
 * Supplies the messages shown when a form field fails a check, as a macro list of names with
 * English, Russian and Uzbek text. The list has the same T and P parameters as the other text
 * areas, though no row here needs a plural form, and the last line registers it as the area
 * validation.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the form-field checks shared by every form.
#define BORVIK_TEXTS_VALIDATION(T, P)                                                               \
    T(required, "This field is required", "Обязательное поле", "Bu maydon to'ldirilishi shart")     \
    T(nameTooShort, "Enter at least 2 letters", "Введите минимум 2 буквы", "Kamida 2 ta harf kiriting") \
    T(phoneInvalid, "Invalid phone number. Example: +998 90 123 45 67",                             \
      "Неверный номер. Пример: +998 90 123 45 67", "Telefon raqam noto'g'ri. Namuna: +998 90 123 45 67") \
    T(passwordTooShort, "Password must be at least 6 characters", "Пароль должен быть не короче 6 символов", \
      "Parol kamida 6 ta belgidan iborat bo'lsin")                                                  \
    T(tooLong, "At most %1 characters", "Не больше %1 символов", "Ko'pi bilan %1 ta belgi")  \
    T(controlCharacters, "Remove the special (control) characters from this text",                   \
      "Уберите из текста служебные (управляющие) символы",                                            \
      "Matndan maxsus (boshqaruv) belgilarni olib tashlang")

// Only tooLong takes its limit through %1, so a limit of 50 reads "At most 50 characters". The
// minimums of 2 letters and 6 characters are written into the sentences themselves: if a check
// changes its minimum, edit all three languages here too, or the message will contradict the
// check.
BORVIK_L10N_AREA(validation, BORVIK_TEXTS_VALIDATION)
