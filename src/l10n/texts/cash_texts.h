/*
 * Collects the wording of the cash book in one macro list, from wallets and entries through orders
 * and the month report to recurring bills. T entries give English, Russian and Uzbek texts, and P
 * entries give two English, three Russian and one Uzbek form for texts that depend on a count. The
 * headings inside the list are block comments for a reason: the backslashes join all its lines
 * into one, so a // comment there would swallow each entry after it. BORVIK_L10N_AREA takes the
 * whole list at the end as the area cash.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the cash book: the cash screen, the entry and adjustment sheets,
// orders, the month report, the spending comparison and the bills.
#define BORVIK_TEXTS_CASH(T, P)                                                                               \
    T(orders, "Orders", "Заказы", "Zakazlar")                                                                 \
    T(report, "Report", "Отчёт", "Hisobot")                                                                   \
    T(total, "Total", "Итого", "Jami")                                                                        \
    T(atRecordedRates, "At recorded rates", "По записанным курсам", "Yozilgan kurslar bo'yicha")              \
    T(negativeHint, "In the negative — tap and enter the current balance",                                    \
      "В минусе — нажмите и введите текущий остаток", "Minusda — bosib, hozirgi qoldiqni kiriting")           \
    T(thisMonth, "This month", "Этот месяц", "Bu oy")                                                         \
    T(income, "Income", "Приход", "Kirim")                                                                    \
    T(expense, "Expense", "Расход", "Chiqim")                                                                 \
    T(left, "Left", "Остаток", "Qoldi")                                                                       \
    T(newPayment, "New payment", "Новый платёж", "Yangi to'lov")                                              \
    T(all, "All", "Все", "Hammasi")                                                                           \
    T(billsHint, "Electricity, gas, water, internet — add them and we'll remind you before they're due.",     \
      "Свет, газ, вода, интернет — добавьте, напомним заранее.",                                              \
      "Svet, gaz, suv, internet — qo'shing, muddatidan oldin eslatamiz.")                                     \
    T(allWallets, "All wallets", "Все кошельки", "Barcha hamyonlar")                                          \
    T(noEntries, "No entries yet", "Записей пока нет", "Hali yozuv yo'q")                                     \
    T(noEntriesText, "Record your first income or expense.", "Запишите первый приход или расход.",            \
      "Birinchi kirim yoki chiqimni yozing.")                                                                 \
    T(remove, "Delete", "Удалить", "O'chirish")                                                               \
    T(deleteEntryAsk, "Delete this entry? It will stay in the history.",                                      \
      "Удалить запись? Она останется в истории.", "Bu yozuvni o'chirasizmi? Tarixda qoladi.")                 \
    T(entryDeleted, "Entry deleted", "Запись удалена", "Yozuv o'chirildi")                                    \
    P(ratelessWarning,                                                                                        \
      "%n currency entry has a missing or invalid rate — it isn't included in the so'm total. "               \
      "Open the entry and fix the rate.",                                                                     \
      "%n currency entries have a missing or invalid rate — they're not included in the so'm total. "         \
      "Open the entry and fix the rate.",                                                                     \
      "В %n записи курс отсутствует или неверен — она не вошла в сумму в сумах. "                             \
      "Откройте запись и исправьте курс.",                                                                    \
      "В %n записях курс отсутствует или неверен — они не вошли в сумму в сумах. "                            \
      "Откройте запись и исправьте курс.",                                                                    \
      "В %n записях курс отсутствует или неверен — они не вошли в сумму в сумах. "                            \
      "Откройте запись и исправьте курс.",                                                                    \
      "%n ta valyuta yozuvida kurs yo'q yoki noto'g'ri — ular so'mdagi jamiga kirmadi. "                      \
      "Yozuvni ochib kursni tuzating.")                                                                       \
    /* the entry form */                                                                                      \
    T(editEntry, "Edit entry", "Изменить запись", "Yozuvni tahrirlash")                                       \
    T(newIncome, "New income", "Новый приход", "Yangi kirim")                                                 \
    T(newExpense, "New expense", "Новый расход", "Yangi chiqim")                                              \
    T(noteIncome, "From what?", "От чего?", "Nimadan?")                                                       \
    T(noteExpense, "What for?", "На что?", "Nimaga?")                                                         \
    T(noteHintIncome, "For example: salary, for an order", "Например: зарплата, за заказ",                    \
      "Masalan: oylik, zakaz uchun")                                                                          \
    T(noteHintExpense, "For example: taxi, bread, electricity", "Например: такси, хлеб, свет",                \
      "Masalan: taksi, non, svet")                                                                            \
    T(otherNeedsNote, "If you choose \"Other\", write what it's for", "Для «Другое» напишите, на что",        \
      "\"Boshqa\" tanlansa, nimaga ekanini yozing")                                                           \
    T(noWallets, "No wallets", "Нет кошельков", "Hamyon yo'q")                                                \
    T(rateSaved, "The rate at the time of the entry is saved", "Сохраняется курс на момент записи",           \
      "Yozilgan paytdagi kurs saqlanadi")                                                                     \
    T(details, "More: date, recipient, order", "Ещё: дата, кому, заказ", "Qo'shimcha: sana, kimga, buyurtma") \
    T(date, "Date", "Дата", "Sana")                                                                           \
    T(time, "Time", "Время", "Vaqt")                                                                          \
    T(fromWhom, "From whom", "От кого", "Kimdan")                                                             \
    T(toWhom, "To whom", "Кому", "Kimga")                                                                     \
    T(save, "Save", "Сохранить", "Saqlash")                                                                   \
    T(saved, "Saved", "Сохранено", "Saqlandi")                                                                \
    T(enterRate, "Enter the rate", "Введите курс", "Kursni kiriting")                                         \
    T(rateTooSmall, "The rate is too small. Enter how many so'm 1 unit is worth.",                            \
      "Курс слишком мал. Укажите, сколько сумов стоит 1 единица.",                                            \
      "Kurs juda kichik. 1 birlik necha so'm turishini yozing.")                                              \
    T(rateQuestion, "How many so'm is 1 %1?", "Сколько сумов за 1 %1?", "1 %1 necha so'm?")                   \
    T(wallet, "Wallet", "Кошелёк", "Hamyon")                                                                  \
    T(category, "Category", "Категория", "Kategoriya")                                                        \
    T(order, "Order", "Заказ", "Zakaz")                                                                       \
    T(noOrder, "No order", "Без заказа", "Zakazsiz")                                                          \
    /* the balance adjustment */                                                                              \
    T(adjustTitle, "%1: adjust balance", "%1: исправить остаток", "%1: qoldiqni to'g'rilash")                 \
    T(adjustExplain, "How much money is actually in the wallet now? Enter it — the app will adjust the records.", \
      "Сколько денег сейчас реально есть? Введите — приложение выровняет учёт.",                              \
      "Hozir hamyonda qancha pul bor? Shuni yozing — dastur hisobni moslab qo'yadi.")                         \
    T(inAppNow, "In the app now", "Сейчас в приложении", "Dasturda hozir")                                    \
    T(actuallyHave, "Actually have", "На самом деле", "Aslida bor")                                           \
    T(adjustNote,                                                                                             \
      "The difference is recorded as one \"Balance adjustment\" entry and isn't counted in monthly "          \
      "income/expenses.",                                                                                     \
      "Разница запишется одной записью «Исправление остатка» и не войдёт в доходы/расходы месяца.",            \
      "Farq \"Qoldiq tuzatish\" deb bitta yozuv bo'lib tushadi va oylik kirim/chiqimga qo'shilmaydi.")        \
    T(balanceAdjusted, "Balance adjusted", "Остаток исправлен", "Qoldiq to'g'rilandi")                        \
    T(adjustmentName, "Balance adjustment", "Исправление остатка", "Qoldiq tuzatish")                         \
    /* orders */                                                                                              \
    T(newOrder, "New order", "Новый заказ", "Yangi zakaz")                                                    \
    T(editOrder, "Edit order", "Изменить заказ", "Zakazni tahrirlash")                                        \
    T(orderName, "Order name", "Название заказа", "Zakaz nomi")                                               \
    T(agreedAmount, "Agreed amount", "Договорная сумма", "Kelishilgan summa")                                 \
    T(started, "Started", "Начат", "Boshlangan")                                                              \
    T(dueDate, "Due date", "Срок", "Muddat")                                                                  \
    T(noDueDate, "No due date", "Без срока", "Muddatsiz")                                                     \
    T(note, "Note", "Заметка", "Izoh")                                                                        \
    T(noOrders, "No orders", "Заказов нет", "Zakaz yo'q")                                                     \
    T(noOrdersText,                                                                                           \
      "When you take on a job, record it here — you'll see how much you spent and how much profit is left.",  \
      "Запишите заказ — увидите расходы и прибыль по нему.",                                                  \
      "Kimdandir ish olsangiz, shu yerga yozing — qancha sarflaganingiz va qancha foyda qolgani ko'rinadi.")   \
    T(statusOpen, "Open", "Открыт", "Ochiq")                                                                  \
    T(statusDone, "Done", "Завершён", "Tugallangan")                                                          \
    T(statusCancelled, "Cancelled", "Отменён", "Bekor qilingan")                                              \
    T(profit, "Profit", "Прибыль", "Foyda")                                                                   \
    T(outstanding, "Outstanding", "Осталось", "Qolgan")                                                       \
    T(edit, "Edit", "Изменить", "Tahrirlash")                                                                 \
    T(markDone, "Mark as done", "Отметить завершённым", "Tugallandi deb belgilash")                           \
    T(reopen, "Reopen", "Открыть снова", "Qaytadan ochish")                                                   \
    T(received, "Received", "Получено", "Olindi")                                                             \
    T(spent, "Spent", "Потрачено", "Sarflandi")                                                               \
    T(dollarNote, "Agreed amount is in dollars — at the latest rate", "Сумма в долларах — по последнему курсу", \
      "Kelishilgan summa dollarda — oxirgi kurs bo'yicha")                                                    \
    T(noOrderEntries, "No entries linked to this order yet", "К этому заказу пока нет записей",               \
      "Bu zakazga hali yozuv biriktirilmagan")                                                                \
    /* the month report */                                                                                    \
    T(previousMonth, "Previous month", "Предыдущий месяц", "Oldingi oy")                                      \
    T(nextMonth, "Next month", "Следующий месяц", "Keyingi oy")                                               \
    T(noMonthEntries, "No entries this month", "В этом месяце записей нет", "Bu oyda yozuv yo'q")             \
    T(pickAnotherMonth, "Pick another month or add your first entry.",                                        \
      "Выберите другой месяц или добавьте первую запись.", "Boshqa oyni tanlang yoki birinchi yozuvni qo'shing.") \
    T(byCurrency, "By currency", "По валютам", "Valyutalar bo'yicha")                                         \
    T(incomeSources, "Income sources", "Приход откуда", "Kirim qayerdan")                                     \
    T(whereItWent, "Where it went", "Расход куда", "Chiqim qayerga")                                          \
    P(entryCount, "%n entry", "%n entries", "записей: %n", "записей: %n", "записей: %n", "%n ta yozuv")       \
    /* the spending comparison */                                                                             \
    T(spentThisMonth, "Spent this month", "Расходы за месяц", "Bu oy xarajat")                                \
    T(spentThisWeek, "Spent this week", "Расходы за неделю", "Bu hafta xarajat")                              \
    T(noPreviousExpense, "No expenses recorded last period", "В прошлом периоде расходов нет",                \
      "O'tgan davrda xarajat yozilmagan")                                                                     \
    T(sameAsLast, "Same as last period", "Как в прошлый период", "O'tgan davr bilan bir xil")                 \
    T(lessThanLast, "%1 less than last period (%2)", "На %1 меньше, чем в прошлый период (%2)",               \
      "O'tgan davrdan %1 kam (%2)")                                                                           \
    T(moreThanLast, "%1 more than last period (%2)", "На %1 больше, чем в прошлый период (%2)",               \
      "O'tgan davrdan %1 ko'p (%2)")                                                                          \
    T(lastPeriod, "Last period", "В прошлый период", "O'tgan davrda")                                         \
    T(spendingTitle, "Spending analysis", "Анализ расходов", "Xarajatlar tahlili")                            \
    T(week, "Week", "Неделя", "Hafta")                                                                        \
    T(month, "Month", "Месяц", "Oy")                                                                          \
    T(nothingToCompare, "Nothing to compare yet", "Пока нечего сравнивать", "Hali taqqoslash uchun yozuv yo'q") \
    T(explainWeek, "The days so far this week are compared with the same days last week.",                    \
      "Прошедшие дни этой недели сравниваются с теми же днями прошлой.",                                      \
      "Bu haftaning o'tgan kunlari o'tgan haftaning xuddi shu kunlari bilan solishtiriladi.")                 \
    T(explainMonth,                                                                                           \
      "A fair comparison: the days so far this month are compared with the same number of days last month.",  \
      "Сравнение честное: прошедшие дни этого месяца сравниваются с тем же числом дней прошлого.",            \
      "Taqqoslash adolatli: bu oyning o'tgan kunlari o'tgan oyning xuddi shuncha kuni bilan solishtiriladi.") \
    T(expensesByCategory, "Expenses by category", "Расходы по категориям", "Xarajat — kategoriyalar bo'yicha") \
    T(incomeByCategory, "Income by category", "Доходы по категориям", "Kirim — kategoriyalar bo'yicha")       \
    /* the bills */                                                                                           \
    T(noUpcoming, "No upcoming payments", "Предстоящих платежей нет", "Kelgusi to'lov yo'q")                  \
    T(noUpcomingText,                                                                                         \
      "Rent, internet, loan — add your regular payments and we'll remind you when they're due.",              \
      "Аренда, интернет, кредит — запишите регулярные платежи, и вам напомнят.",                              \
      "Ijara, internet, kredit — muntazam to'lovlarni yozib qo'ying, vaqti kelganda eslatib turadi.")         \
    T(whichWallet, "Which wallet was it paid from?", "Из какого кошелька оплачено?", "Qaysi hamyondan to'landi?") \
    T(paymentEntryNote, "A payment entry will be created and recorded as an expense.",                        \
      "Будет создана запись расхода.", "To'lov yozuvi yaratiladi va chiqimga tushadi.")                       \
    T(removeBillAsk, "Remove this payment from the list?", "Убрать этот платёж из списка?",                   \
      "Bu to'lovni ro'yxatdan olib tashlaysizmi?")                                                            \
    T(paid, "Paid", "Оплачен", "To'langan")                                                                   \
    T(paidMoreThanOnce, "Paid, maybe twice: check the expenses", "Оплачен, возможно дважды: проверьте расходы",  \
      "To'langan, ehtimol ikki marta: chiqimlarni tekshiring")                                                 \
    T(paidAfterDeleted, "Deleted on another device, but paid: check the expense",                             \
      "Удалён на другом устройстве, но оплачен: проверьте расход",                                            \
      "Boshqa qurilmada o'chirilgan, lekin to'langan: chiqimni tekshiring")                                   \
    T(billPaymentsTitle, "Expenses that paid this bill", "Расходы, которыми оплачен этот платёж",             \
      "Bu to'lovni to'lagan chiqimlar")                                                                       \
    T(billPaymentsHint, "Tap the extra one to delete it.", "Нажмите на лишний, чтобы удалить его.",            \
      "Ortiqchasini o'chirish uchun ustiga bosing.")                                                          \
    T(billDueShort, "due %1", "срок %1", "muddati %1")                                                        \
    T(paidAfterDeletedHere, "You deleted this bill; it was paid on another computer",                         \
      "Вы удалили этот платёж; он оплачен на другом компьютере",                                              \
      "Siz bu to'lovni o'chirgansiz; u boshqa kompyuterda to'langan")                                         \
    T(keepPayment, "Keep the payment", "Оставить оплату", "To'lovni qoldirish")                                \
    T(keepPaymentHint, "Keep the payment: the bill stays deleted and its expense stays.",                     \
      "Оставить оплату: платёж останется удалённым, расход останется.",                                        \
      "To'lovni qoldirish: to'lov o'chirilganicha qoladi, chiqim qoladi.")                                    \
    T(keepPaymentHintMonthly,                                                                                 \
      "Keep the payment: its expense stays; the bill stays deleted and no next month's copy comes.",          \
      "Оставить оплату: расход останется; платёж останется удалённым, и на следующий месяц он не появится.",  \
      "To'lovni qoldirish: chiqim qoladi; to'lov o'chirilganicha qoladi va keyingi oyga takrorlanmaydi.")     \
    T(countAgainToChange, "This is a count of the drawer: to change it, count the money again.",              \
      "Это пересчёт кассы: чтобы изменить его, пересчитайте деньги заново.",                                   \
      "Bu pul sanog'i: uni o'zgartirish uchun pulni qaytadan sanang.")                                        \
    T(countedAgain, "counted again later: not added", "пересчитано позже: не добавлено",                      \
      "keyin qayta sanalgan: qo'shilmagan")                                                                   \
    T(insideCount, "inside the count of %1: not added", "вошло в пересчёт %1: не добавлено",                   \
      "%1 dagi sanoq ichida: qo'shilmagan")                                                                   \
    T(countsDisagree, "Two counts differ: %1. Count again.", "Два пересчёта расходятся: %1. Пересчитайте.",   \
      "Ikki sanoq farq qiladi: %1. Qayta sanang.")                                                            \
    T(markPaid, "Paid", "Оплачено", "To'landi")                                                               \
    T(today, "Today", "Сегодня", "Bugun")                                                                     \
    P(billOverdue, "%n day overdue", "%n days overdue", "просрочено на %n дн.", "просрочено на %n дн.",       \
      "просрочено на %n дн.", "%n kun kechikkan")                                                             \
    P(billDueIn, "in %n day", "in %n days", "через %n дн.", "через %n дн.", "через %n дн.", "%n kundan keyin") \
    T(editPayment, "Edit payment", "Изменить платёж", "To'lovni tahrirlash")                                  \
    T(name, "Name", "Название", "Nomi")                                                                       \
    T(presetElectricity, "Electricity", "Свет", "Svet")                                                       \
    T(presetGas, "Gas", "Газ", "Gaz")                                                                         \
    T(presetWater, "Water", "Вода", "Suv")                                                                    \
    T(presetPhone, "Phone", "Телефон", "Telefon")                                                             \
    T(presetInternet, "Internet", "Интернет", "Internet")                                                     \
    T(presetRent, "Rent", "Аренда", "Ijara")                                                                  \
    T(presetTrash, "Trash", "Мусор", "Chiqindi")                                                              \
    T(presetTv, "TV", "ТВ", "TV")                                                                             \
    T(presetLoan, "Loan", "Кредит", "Kredit")                                                                 \
    T(presetSchool, "Kindergarten/school", "Садик/школа", "Bog'cha/maktab")                                   \
    T(repeatMonthly, "Repeat every month", "Повторять каждый месяц", "Har oy takrorlansin")                   \
    T(daysHeading, "How many days before to remind", "За сколько дней напомнить", "Necha kun oldin eslatsin")  \
    P(dayChip, "%n day before", "%n days before", "за %n дн.", "за %n дн.", "за %n дн.", "%n kun oldin")      \
    T(hoursHeading, "How many hours before to remind", "За сколько часов напомнить",                          \
      "Necha soat oldin eslatsin")                                                                            \
    P(hourChip, "%n hour before", "%n hours before", "За %n ч", "За %n ч", "За %n ч", "%n soat oldin")        \
    T(noTimeNote, "No time set — the reminder counts from 09:00 that day.",                                   \
      "Время не указано — отсчёт от 09:00 того дня.",                                                         \
      "Soat kiritilmagan — eslatma o'sha kuni 09:00 dan hisoblanadi.")                                        \
    T(dontRemind, "Don't remind", "Не напоминать", "Eslatmasin")                                              \
    T(futureDay, "The date can't be later than today.", "Дата не может быть позже сегодняшней.",              \
      "Sana bugundan keyin bo'lishi mumkin emas.")                                                            \
    T(billChangedMeanwhile, "This payment was paid or deleted meanwhile; the list shows it as it is now.",    \
      "Этот платёж тем временем оплачен или удалён; список показывает его таким, какой он сейчас.",           \
      "Bu to'lov shu orada to'langan yoki o'chirilgan; ro'yxat uni hozirgi holida ko'rsatadi.")               \
    T(billUnpaidAgain, "The bill it paid is unpaid again.", "Оплаченный ею платёж снова не оплачен.",         \
      "U to'lagan to'lov yana to'lanmagan.")                                                                  \
    T(undoPayment, "Undo the payment", "Отменить оплату", "To'lovni bekor qilish")                            \
    T(undoPaymentQuestion, "The expense of this payment will be deleted and the bill will be unpaid again.",  \
      "Расход этой оплаты будет удалён, а платёж снова станет неоплаченным.",                                 \
      "Bu to'lovning chiqimi o'chiriladi va to'lov yana to'lanmagan bo'ladi.")                                \
    T(payEarlyNote, "Due %1: it is recorded as paid today.", "Срок %1: оплата записывается сегодняшним днём.", \
      "Muddati %1: to'lov bugungi kun bilan yoziladi.")                                                       \
    T(walletAfter, "%1 is taken, %2 is left in the wallet.", "Списывается %1, в кошельке останется %2.",      \
      "%1 yechiladi, hamyonda %2 qoladi.")                                                                    \
    T(walletBelowZero, "The wallet goes below zero.", "Кошелёк уйдёт в минус.", "Hamyon minusga tushadi.")    \
    T(convertedFigure, "= %1 so'm", "= %1 сум", "= %1 so'm")                                                  \
    T(uncategorised, "Uncategorised", "Без категории", "Kategoriyasiz")                                       \
    T(negativeActual, "This balance is below zero.", "Этот остаток ниже нуля.", "Bu qoldiq noldan past.")     \
    T(balanceChangedMeanwhile, "The wallet's balance changed meanwhile: the difference is now %1. Save again to record it.", \
      "Остаток кошелька тем временем изменился: разница теперь %1. Сохраните ещё раз, чтобы записать её.",    \
      "Hamyon qoldig'i shu orada o'zgardi: farq endi %1. Yozish uchun yana saqlang.")

// Some texts lean on each other or on behaviour. adjustNote quotes the entry name held in
// adjustmentName, in each language, so the two are renamed together; noTimeNote promises that
// reminders count from 09:00. Where a P entry repeats one Russian form, as billDueIn does with
// "через %n дн.", the abbreviation fits any number, yet all three slots must be filled.
// ratelessWarning does vary: 21 takes the singular "В 21 записи", 22 "В 22 записях". In
// rateQuestion the first 1 is literal and %1 is the currency, giving "How many so'm is 1 USD?".
// walletAfter needs the amount taken first and the remainder second.
BORVIK_L10N_AREA(cash, BORVIK_TEXTS_CASH)
