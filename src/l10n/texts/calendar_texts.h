/*
 * Gives the month calendar its wording in English, Russian and Uzbek: the title, the month
 * buttons, the names of the kinds of day marks and the empty-day message. Most entries are plain T
 * texts, while dayCell is a P entry because its noun changes with the number of marks.
 * BORVIK_L10N_AREA receives the list as the area calendar.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the month calendar.
#define BORVIK_TEXTS_CALENDAR(T, P)                                                                        \
    T(title, "Calendar", "Календарь", "Kalendar")                                                          \
    T(specialDay, "Special day", "Важная дата", "Muhim kun")                                               \
    T(previousMonth, "Previous month", "Предыдущий месяц", "Oldingi oy")                                   \
    T(nextMonth, "Next month", "Следующий месяц", "Keyingi oy")                                            \
    T(nothingOnDay, "Nothing on this day", "На этот день ничего нет", "Bu kunga hech narsa yo'q")          \
    T(debtDue, "Due to be repaid to me", "Мне должны вернуть", "Qarz qaytarilishi kerak (menga)")          \
    T(borrowingDue, "I need to repay", "Мне нужно вернуть", "Qarzni qaytarishim kerak")                    \
    T(billDue, "Payment due", "Срок платежа", "To'lov muddati")                                            \
    T(birthday, "Birthday", "День рождения", "Tug'ilgan kun")                                              \
    T(planDeadline, "Plan deadline", "Срок плана", "Reja muddati")                                         \
    P(dayCell, "%1, %n mark", "%1, %n marks", "%1, %n отметка", "%1, %n отметки", "%1, %n отметок",        \
      "%1, %n ta belgi")

// dayCell mixes two placeholders: %1 for a text and %n for the count that also selects the form.
// With 14 and 3 it reads "14, 3 marks", "14, 3 отметки" and "14, 3 ta belgi"; with a count of 5
// the Russian becomes "14, 5 отметок". All six forms must keep both placeholders. debtDue and
// borrowingDue are opposite directions of money, owed to the user and owed by the user, so
// swapping them would reverse the meaning.
BORVIK_L10N_AREA(calendar, BORVIK_TEXTS_CALENDAR)
