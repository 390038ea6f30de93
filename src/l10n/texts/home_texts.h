/*
 * Holds the dashboard's wording in English, Russian and Uzbek as one list macro, so a key and its
 * three translations sit together in a row. The list takes T and P as parameters and gives them no
 * meaning of its own: the macros passed in decide what a row turns into, so one list can serve
 * several expansions. Each row calls T with the key first, then the texts in that fixed language
 * order; swapping two texts still compiles and shows the wrong language. The last line hands the
 * whole list to BORVIK_L10N_AREA under the area name home.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the home dashboard.
#define BORVIK_TEXTS_HOME(T, P)                                                                                    \
    T(totalOwed, "Total owed", "Всего долгов", "Jami qarzdorlik")                                                  \
    T(debtors, "Debtors", "Должники", "Qarzdorlar")                                                                \
    T(todaysPayments, "Today's payments", "Платежи сегодня", "Bugungi to'lov")                                     \
    T(overdue, "Overdue", "Просрочено", "Muddati o'tgan")                                                          \
    T(utilityBills, "Utility bills", "Коммунальные платежи", "Kommunal to'lovlar")                                 \
    T(noBillsSoon, "No payments in the next 30 days", "В ближайшие 30 дней платежей нет", "Yaqin 30 kunda to'lov yo'q") \
    T(comingUp, "Coming up", "Ближайшие даты", "Yaqin kunlar")                                                     \
    T(noSpecialDates, "No special dates this week", "На неделе важных дат нет", "7 kun ichida muhim kun yo'q")       \
    T(noCustomersYet, "No customers yet", "Клиентов пока нет", "Hali mijoz yo'q")                                  \
    T(startHint, "Start by adding your first customer and giving a loan.",                                         \
      "Начните с добавления первого клиента и выдачи долга.", "Birinchi mijozni qo'shib, qarz berishdan boshlang.") \
    T(newCustomer, "New customer", "Новый клиент", "Yangi mijoz")                                                  \
    T(giveLoan, "Give a loan", "Новый долг", "Qarz berish")                                                        \
    T(newPayment, "New payment", "Новый платёж", "Yangi to'lov")                                                   \
    T(topDebtors, "Top debtors", "Крупнейшие должники", "Eng katta qarzdorlar")                                    \
    T(recentActivity, "Recent activity", "Последние операции", "Oxirgi harakatlar")                                \
    T(thisMonth, "This month", "Этот месяц", "Shu oy")                                                             \
    T(given, "Given", "Выдано", "Berildi")                                                                         \
    T(returned, "Returned", "Возвращено", "Qaytdi")

// The list goes in by its bare name: a function-like macro without parentheses is not expanded, so
// the receiver can supply T and P itself. No row above uses P, but the parameter keeps this list
// callable in the same way as lists with plural rows. Each row except the last needs its trailing
// backslash; a // comment inside the list would swallow the rows after it, because lines are
// joined before comments are removed. noBillsSoon spells out 30 in each language, with no
// placeholder, so the number does not follow a change of the period in code.
BORVIK_L10N_AREA(home, BORVIK_TEXTS_HOME)
