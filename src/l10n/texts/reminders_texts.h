/*
 * Holds the wording for debts, bills, events and borrowings that are due or overdue, as a list of
 * entries that the caller's T and P macros turn into code. T carries one text per language:
 * English, Russian, Uzbek. P is for texts that depend on a count %n and carries six: English
 * singular and plural, three Russian forms, then one Uzbek form. The position alone tells which
 * language and form a text belongs to, so a dropped or swapped string puts the wrong words on
 * screen or breaks the expansion. Markers such as %1 stand for values that are put in when the
 * text is used.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the reminders: the morning plan, the start-up dialog, the
// reminders screen, messages to customers, the notifications bell and the
// operating-system notifications.
#define BORVIK_TEXTS_REMINDERS(T, P)                                                                          \
    P(planOverdue, "%n overdue", "%n overdue", "просрочено %n", "просрочено %n", "просрочено %n",            \
      "%n ta muddati o'tgan")                                                                                 \
    P(planToday, "%n today", "%n today", "сегодня %n", "сегодня %n", "сегодня %n", "bugun %n ta")             \
    P(planSoon, "%n due soon", "%n due soon", "скоро срок у %n", "скоро срок у %n", "скоро срок у %n",       \
      "%n taga muddat yaqin")                                                                                 \
    P(planBills, "%n utility bill", "%n utility bills", "%n коммунальный платёж", "%n коммунальных платежа",  \
      "%n коммунальных платежей", "%n ta kommunal to'lov")                                                    \
    T(dollarSuffix, "USD", "USD", "USD")                                                                      \
    T(dialogTitle, "Today's reminders", "Напоминания на сегодня", "Bugungi eslatmalar")                       \
    T(groupOverdue, "Overdue", "Просрочено", "Muddati o'tgan")                                                \
    T(groupToday, "Today", "Сегодня", "Bugun")                                                                \
    T(groupSoon, "Next 3 days", "Ближайшие 3 дня", "Yaqin 3 kun")                                             \
    T(close, "Close", "Закрыть", "Yopish")                                                                    \
    T(openList, "Open list", "Открыть список", "Ro'yxatni ochish")                                            \
    T(title, "Reminders", "Напоминания", "Eslatmalar")                                                        \
    T(emptyTitle, "No reminders", "Напоминаний нет", "Eslatma yo'q")                                          \
    T(emptyMessage, "Debts that are due soon or overdue will show up here.",                               \
      "Здесь появятся долги с близким и прошедшим сроком.",                                                   \
      "Muddati yaqinlashgan va o'tgan qarzlar shu yerda chiqadi.")                                           \
    P(daysLeft, "%n day left", "%n days left", "Осталось %n дн.", "Осталось %n дн.", "Осталось %n дн.",       \
      "%n kun qoldi")                                                                                         \
    P(daysOverdue, "%n day overdue", "%n days overdue", "Просрочка %n дн.", "Просрочка %n дн.",              \
      "Просрочка %n дн.", "%n kun kechikdi")                                                                  \
    T(messageAction, "Message", "Сообщение", "Xabar")                                                         \
    T(paymentAction, "Payment", "Оплата", "To'lov")                                                           \
    T(extendButton, "Due date", "Срок", "Muddat")                                                             \
    T(extendTooltip, "Extend due date", "Продлить срок", "Muddatni uzaytirish")                               \
    T(extendWeek, "1 week", "1 неделя", "1 hafta")                                                            \
    T(extendTwoWeeks, "2 weeks", "2 недели", "2 hafta")                                                       \
    T(extendMonth, "1 month", "1 месяц", "1 oy")                                                              \
    T(newDueDate, "New due date: %1", "Новый срок: %1", "Yangi muddat: %1")                                  \
    T(messageTitle, "Message to customer", "Сообщение клиенту", "Mijozga xabar")                              \
    T(messageText, "Message text", "Текст сообщения", "Xabar matni")                                          \
    T(copy, "Copy", "Копировать", "Nusxa olish")                                                              \
    T(noPhone, "This customer has no phone number", "У клиента нет телефона",                                 \
      "Bu mijozning telefon raqami yo'q")                                                                     \
    T(linkFailed, "Couldn't open the app", "Не удалось открыть приложение", "Ilovani ochib bo'lmadi")         \
    T(copied, "Text copied", "Текст скопирован", "Matn nusxa olindi")                                         \
    T(channelOpened, "%1 opened", "%1 открыт", "%1 ochildi")                                                  \
    T(noDueDate, "no due date", "без срока", "muddatsiz")                                                     \
    T(templateTitle, "Message template", "Шаблон сообщения", "Xabar shabloni")                                \
    T(templateHint, " — replaced with actual values", " — заменяются реальными значениями",                  \
      " — o'rniga haqiqiy qiymat qo'yiladi")                                                                  \
    T(defaultTemplate, "Default template", "Стандартный шаблон", "Standart shablon")                          \
    T(save, "Save", "Сохранить", "Saqlash")                                                                   \
    T(templateSaved, "Template saved", "Шаблон сохранён", "Shablon saqlandi")                                 \
    T(noMessages, "No messages sent yet", "Сообщений пока нет", "Hali xabar yuborilmagan")                    \
    T(notifications, "Notifications", "Уведомления", "Bildirishnomalar")                                      \
    T(allGood, "All good", "Всё в порядке", "Hammasi joyida")                                                 \
    T(allGoodMessage, "No overdue debts and no upcoming payments.",                                           \
      "Нет просроченных долгов и ближайших платежей.", "Muddati o'tgan qarz ham, yaqin to'lov ham yo'q.")     \
    T(eventsBlock, "Birthdays and special days", "Дни рождения и важные даты",                                \
      "Tug'ilgan kunlar va muhim kunlar")                                                                     \
    T(borrowingsBlock, "I need to repay", "Нужно вернуть", "Qaytarishim kerak")                               \
    T(billsBlock, "Utilities and payments", "Коммунальные и платежи", "Kommunal va to'lovlar")                \
    T(all, "All", "Все", "Hammasi")                                                                           \
    T(notificationTitle, "Borvik", "Borvik", "Borvik")                                                        \
    T(channelName, "Daily reminder", "Ежедневное напоминание", "Kunlik eslatma")                              \
    T(channelDescription, "Morning reminder about debts that are due or overdue",                          \
      "Утреннее напоминание о долгах с наступившим и прошедшим сроком",                                       \
      "Muddati kelgan va o'tgan qarzlar haqida ertalabki eslatma")                                           \
    P(billText, "%1: %2 — due in %n hour", "%1: %2 — due in %n hours", "%1: %2 — оплатить через %n ч",        \
      "%1: %2 — оплатить через %n ч", "%1: %2 — оплатить через %n ч", "%1: %2 — %n soatdan keyin to'lash kerak") \
    P(billTextMinutes, "%1: %2 — due in %n minute", "%1: %2 — due in %n minutes",                            \
      "%1: %2 — оплатить через %n мин", "%1: %2 — оплатить через %n мин", "%1: %2 — оплатить через %n мин",  \
      "%1: %2 — %n daqiqadan keyin to'lash kerak")                                                            \
    T(eventTomorrow, "Tomorrow: %1 🎉", "Завтра: %1 🎉", "Ertaga: %1 🎉")                                     \
    T(eventToday, "Today: %1 🎉 Don't forget to send your wishes!", "Сегодня: %1 🎉 Не забудьте поздравить!", \
      "Bugun: %1 🎉 Tabriklashni unutmang!")                                                                  \
    T(borrowingTomorrow, "Tomorrow you're due to repay %1 to %2", "Завтра срок вернуть %1 (%2)",             \
      "Ertaga %2ga %1 qaytarish muddati")                                                                     \
    T(borrowingToday, "Today you need to repay %1 to %2", "Сегодня нужно вернуть %1 (%2)",                   \
      "Bugun %2ga %1 qaytarish kerak")                                                                        \
    T(howManyDaysBefore, "How many days before to remind", "За сколько дней напоминать",                      \
      "Necha kun oldin eslatsin")                                                                             \
    T(onTheDueDate, "On the due date", "В день срока", "Muddat kuni")                                         \
    P(daysBefore, "%n day before", "%n days before", "За %n дн.", "За %n дн.", "За %n дн.", "%n kun oldin")   \
    T(repeatOverdue, "Remind about overdue ones every day", "Напоминать о просроченных каждый день",          \
      "O'tganlarni har kuni eslatish")                                                                        \
    T(expectedPayments, "Expected payments", "Ожидаемые платежи", "Kutilayotgan to'lovlar")                   \
    T(noPaymentsExpected, "No payments expected in the coming days", "В ближайшие дни платежей не ожидается", \
      "Yaqin kunlarda kutilayotgan to'lov yo'q")

// Russian picks its form by the number: planBills gives "1 коммунальный платёж", "2 коммунальных
// платежа", "5 коммунальных платежей". Where the unit is abbreviated, as in daysLeft, the three
// forms are equal but must still be present to keep the later Uzbek text in its place. Markers go
// by number, not by position: borrowingToday has %1 for the sum and %2 for the person, and Uzbek
// puts %2 first, so a translation may reorder them but not renumber them. billText mixes %1 and %2
// with the count %n. templateHint starts with a space because it continues the text before it.
BORVIK_L10N_AREA(reminders, BORVIK_TEXTS_REMINDERS)
