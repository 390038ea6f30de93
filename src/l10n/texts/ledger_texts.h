/*
 * Supplies the wording for customers, debts, payments and their sheets as one list that is
 * expanded through the macros T and P. A T row carries a key and one text each for English,
 * Russian and Uzbek. A P row carries a counted text in six forms after its key: English singular
 * and plural, three Russian forms, and a single Uzbek form. %n marks the count in P rows, while %1
 * marks a value to be filled in later in T rows. The finished list is passed to BORVIK_L10N_AREA
 * as the area ledger, which keeps its keys apart from equal ones in other lists.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the ledger screens: customers, debts, payments and their sheets.
#define BORVIK_TEXTS_LEDGER(T, P)                                                                                  \
    T(customersTitle, "Customers", "Клиенты", "Mijozlar")                                                          \
    T(newCustomer, "New customer", "Новый клиент", "Yangi mijoz")                                                  \
    T(editCustomer, "Edit customer", "Изменить клиента", "Mijozni tahrirlash")                                     \
    T(nameOrPhone, "Name or phone", "Имя или телефон", "Ism yoki telefon")                                         \
    T(filterAll, "All", "Все", "Hammasi")                                                                          \
    T(filterDebtors, "Debtors", "Должники", "Qarzdorlar")                                                          \
    T(filterAdvance, "With advance", "С авансом", "Avansdagilar")                                                  \
    T(filterArchived, "Archive", "Архив", "Arxiv")                                                                 \
    T(sortBalance, "By balance", "По балансу", "Balans bo'yicha")                                                  \
    T(sortName, "By name", "По имени", "Ism bo'yicha")                                                             \
    T(sortActivity, "Recent activity", "По активности", "Oxirgi harakat")                                          \
    T(advance, "Advance", "Аванс", "Avans")                                                                        \
    T(fullName, "Full name", "Имя и фамилия", "Ism-familiya")                                                      \
    T(phone, "Phone", "Телефон", "Telefon")                                                                        \
    T(address, "Address", "Адрес", "Manzil")                                                                       \
    T(note, "Note", "Заметка", "Izoh")                                                                             \
    T(balance, "Balance", "Баланс", "Balans")                                                                      \
    T(lastCredit, "Last debt", "Последний долг", "Oxirgi qarz")                                                 \
    T(lastPayment, "Last payment", "Последний платёж", "Oxirgi to'lov")                                            \
    T(nothingFound, "Nothing found", "Ничего не найдено", "Hech narsa topilmadi")                                  \
    T(tryOtherWords, "Try searching with different words.", "Попробуйте другой запрос.",                           \
      "Boshqa so'z bilan qidirib ko'ring.")                                                                        \
    T(noCustomersYet, "No customers yet", "Клиентов пока нет", "Hali mijoz yo'q")                                  \
    T(addFirstCustomer, "Add your first customer — then you can record what they owe.",                       \
      "Добавьте первого клиента — затем сможете дать ему в долг.",                                                 \
      "Birinchi mijozni qo'shing — keyin uning qarzini yoza olasiz.")                                                 \
    T(save, "Save", "Сохранить", "Saqlash")                                                                        \
    T(duplicatePhoneAsk, "A customer with this phone number already exists. Save anyway?",                         \
      "Клиент с этим номером уже есть. Всё равно сохранить?",                                                      \
      "Bu telefon raqamli mijoz allaqachon bor. Baribir saqlansinmi?")                                             \
    T(selectCustomer, "Select a customer", "Выберите клиента", "Mijozni tanlang")                                  \
    T(customerNotFound, "Customer not found.", "Клиент не найден.", "Mijoz topilmadi.")                            \
    T(tabHistory, "History", "История", "Tarix")                                                                   \
    T(tabDebts, "Debts", "Долги", "Qarzlar")                                                                       \
    T(tabPayments, "Payments", "Платежи", "To'lovlar")                                                             \
    T(tabMessages, "Messages", "Сообщения", "Xabarlar")                                                            \
    T(given, "Given", "Выдано", "Berilgan")                                                                        \
    T(returned, "Returned", "Возвращено", "Qaytarilgan")                                                           \
    T(giveLoan, "Give a loan", "Новый долг", "Qarz berish")                                                        \
    T(iBorrowed, "I borrowed", "Взял в долг", "Qarz oldim")                                                        \
    T(sideGiven, "Given", "Дал", "Bergan")                                                                         \
    T(sideTaken, "Taken", "Взял", "Olgan")                                                                         \
    T(newPayment, "New payment", "Новый платёж", "Yangi to'lov")                                                   \
    T(edit, "Edit", "Изменить", "Tahrirlash")                                                                      \
    T(archiveAction, "Archive", "В архив", "Arxivlash")                                                            \
    T(unarchiveAction, "Unarchive", "Из архива", "Arxivdan chiqarish")                                             \
    T(archiveAsk, "Archive this customer? They'll be hidden from the list, but their data is kept.",               \
      "Отправить клиента в архив? Он скроется из списка, данные сохранятся.",                                      \
      "Bu mijozni arxivlaysizmi? Ro'yxatdan yashiriladi, ma'lumotlari saqlanadi.")                                 \
    T(customerArchived, "Customer archived", "Клиент архивирован", "Mijoz arxivlandi")                             \
    T(customerUnarchived, "Customer unarchived", "Клиент возвращён из архива", "Mijoz arxivdan chiqarildi")        \
    T(call, "Call", "Позвонить", "Qo'ng'iroq")                                                                     \
    T(sms, "SMS", "SMS", "SMS")                                                                                    \
    T(telegram, "Telegram", "Telegram", "Telegram")                                                                \
    T(noActivity, "No activity yet", "Пока нет операций", "Hali harakat yo'q")                                     \
    T(noActivityHint, "Give a loan or accept a payment.", "Дайте в долг или примите платёж.",                     \
      "Qarz bering yoki to'lov qabul qiling.")                                                                     \
    T(creditKindWord, "Credit", "Товар в долг", "Nasiya")                                                           \
    T(paymentTitle, "Payment", "Платёж", "To'lov")                                                                 \
    T(noEntries, "No entries", "Долгов нет", "Yozuv yo'q")                                                         \
    T(noEntriesHint, "Loans and credit you give to customers will show up here.",                                  \
      "Когда выдадите долг или отпустите товар, запись появится здесь.",                                           \
      "Mijozga qarz yoki nasiya bersangiz, shu yerda ko'rinadi.")                                                   \
    T(noPayments, "No payments", "Платежей нет", "To'lov yo'q")                                                    \
    T(noPaymentsHint, "Money you receive from customers will show up here.",                                       \
      "Когда примете деньги, платёж появится здесь.", "Mijozdan pul olsangiz, shu yerda ko'rinadi.")               \
    T(editEntry, "Edit entry", "Изменить долг", "Yozuvni tahrirlash")                                              \
    T(newLoan, "New loan", "Новый долг", "Yangi qarz")                                                             \
    T(newCredit, "New credit", "Новый товар в долг", "Yangi nasiya")                                                \
    T(kindLoan, "Loan", "Долг", "Qarz")                                                                            \
    T(kindCredit, "Credit", "Товар в долг", "Nasiya")                                                               \
    T(cashWasLent, "Cash was lent", "Выданы наличные", "Naqd pul berildi")                                         \
    T(goodsGiven, "Goods given to pay later", "Товар отпущен в долг", "Molni keyin to'lashga berildi")             \
    T(customer, "Customer", "Клиент", "Mijoz")                                                                     \
    T(amountGiven, "Amount given", "Выданная сумма", "Berilgan summa")                                             \
    T(amountLocked, "You can't change the amount of a debt that has payments linked to it.",                     \
      "Нельзя изменить сумму долга, к которому привязан платёж.",                                                  \
      "To'lov biriktirilgan qarzning summasini o'zgartirib bo'lmaydi.")                                           \
    T(items, "Items", "Товары", "Tovarlar")                                                                        \
    T(description, "Description", "Описание", "Tavsif")                                                            \
    T(date, "Date", "Дата", "Sana")                                                                                \
    T(dueDate, "Due date", "Срок", "Muddat")                                                                       \
    T(noDueDate, "No due date", "Без срока", "Muddatsiz")                                                          \
    T(oneWeek, "1 week", "1 неделя", "1 hafta")                                                                    \
    T(twoWeeks, "2 weeks", "2 недели", "2 hafta")                                                                  \
    T(oneMonth, "1 month", "1 месяц", "1 oy")                                                                      \
    T(addItem, "Add item", "Добавить товар", "Tovar qo'shish")                                                     \
    T(itemName, "Name", "Название", "Nomi")                                                                        \
    T(quantity, "Quantity", "Количество", "Miqdor")                                                                \
    T(unit, "Unit", "Ед.", "Birlik")                                                                               \
    T(price, "Price", "Цена", "Narx")                                                                              \
    T(remove, "Delete", "Удалить", "O'chirish")                                                                    \
    T(removeItemTitle, "Delete this item?", "Удалить этот товар?", "Bu tovar o'chirilsinmi?")                      \
    T(removeInstallmentTitle, "Delete this instalment?", "Удалить этот платёж графика?",                           \
      "Bu to'lov jadvaldan o'chirilsinmi?")                                                                        \
    T(removeInstallmentMessage, "The schedule then no longer adds up to the amount until you correct it.",        \
      "Пока вы не поправите график, его сумма не сойдётся с суммой долга.",                                        \
      "Jadvalni tuzatmaguningizcha uning jami qarz summasiga teng bo'lmaydi.")                                     \
    T(removeItemMessage, "Its price leaves the amount of the debt.", "Его цена уйдёт из суммы долга.",             \
      "Uning narxi qarz summasidan chiqadi.")                                                                      \
    T(scheduleMismatch, "The schedule total doesn't match the debt amount",                                        \
      "Сумма графика не совпадает с суммой долга", "Jadval jami qarz summasiga teng emas")                         \
    T(creditSaved, "Credit saved", "Долг сохранён", "Nasiya saqlandi")                                              \
    T(loanSaved, "Loan saved", "Долг сохранён", "Qarz saqlandi")                                                   \
    T(paymentSchedule, "Payment schedule", "График платежей", "To'lov jadvali")                                    \
    P(paymentsCount, "%n payment", "%n payments", "%n платёж", "%n платежа", "%n платежей", "%n ta to'lov")        \
    T(inOnePayment, "In one payment", "Одним платежом", "Bir martada")                                             \
    P(monthsCount, "%n month", "%n months", "%n мес.", "%n мес.", "%n мес.", "%n oy")                              \
    T(scheduleTotal, "Schedule total", "Итого по графику", "Jadval jami")                                          \
    T(addDate, "Add date", "Добавить дату", "Sana qo'shish")                                                       \
    T(nothingHereYet, "Nothing here yet", "Пока пусто", "Hozircha bo'sh")                                          \
    T(cancelEntryItem, "Cancel entry", "Отменить долг", "Yozuvni bekor qilish")                                   \
    T(remaining, "Remaining", "Остаток", "Qoldiq")                                                                 \
    T(paidOffBy, "Paid off by these payments", "Какими платежами закрыт", "Qaysi to'lovlar bilan yopilgan")        \
    T(noPaymentsOnCredit, "No payments on this credit yet", "По этому долгу платежей пока нет",                    \
      "Bu nasiyaga hali to'lov tushmagan")                                                                          \
    T(noPaymentsOnLoan, "No payments on this loan yet", "По этому долгу платежей пока нет",                        \
      "Bu qarzga hali to'lov tushmagan")                                                                            \
    T(left, "Left", "Осталось", "Qoldi")                                                                           \
    T(cancelEntryAsk, "Cancel this entry? It will be removed from the balance but kept in the history.",           \
      "Отменить этот долг? Он выйдет из баланса, но останется в истории.",                                         \
      "Bu yozuvni bekor qilasizmi? Balansdan chiqadi, tarixda qoladi.")                                            \
    T(confirm, "Confirm", "Подтвердить", "Tasdiqlash")                                                             \
    T(creditCancelled, "Credit cancelled", "Долг отменён", "Nasiya bekor qilindi")                                  \
    T(loanCancelled, "Loan cancelled", "Долг отменён", "Qarz bekor qilindi")                                       \
    T(debtsTitle, "Debts", "Долги", "Qarzlar")                                                                     \
    T(filterOpen, "Open", "Открыт", "Ochiq")                                                                       \
    T(filterPartial, "Partially paid", "Частично оплачен", "Qisman to'langan")                                     \
    T(filterClosed, "Closed", "Закрыт", "Yopilgan")                                                                \
    T(filterCancelled, "Cancelled", "Отменён", "Bekor qilingan")                                                   \
    T(filterOverdue, "Overdue", "Просроченные", "Muddati o'tgan")                                                  \
    P(countOf, "%n debt", "%n debts", "%n шт.", "%n шт.", "%n шт.", "%n ta")                                       \
    T(total, "Total", "Итого", "Jami")                                                                             \
    T(methodCash, "Cash", "Наличные", "Naqd")                                                                      \
    T(methodCard, "Card", "Карта", "Karta")                                                                        \
    T(methodTransfer, "Transfer", "Перевод", "O'tkazma")                                                           \
    T(methodOther, "Other", "Другое", "Boshqa")                                                                    \
    T(currentDebt, "Current debt: %1", "Текущий долг: %1", "Joriy qarz: %1")                                       \
    T(payAll, "Pay all", "Погасить всё", "Hammasini to'lash")                                                      \
    T(paymentMethod, "Payment method", "Способ оплаты", "To'lov usuli")                                            \
    T(paymentReceived, "Payment received", "Платёж принят", "To'lov qabul qilindi")                                \
    T(appliedTo, "Applied to these debts", "На какие долги распределён", "Qaysi qarzlarga taqsimlandi")         \
    T(allToAdvance, "There were no open debts — everything went to advance",                                    \
      "Открытых долгов не было — всё ушло в аванс", "Ochiq qarz yo'q edi — hammasi avansga tushdi")               \
    P(creditsClosed, "%n debt closed", "%n debts closed", "Закрыто долгов: %n", "Закрыто долгов: %n",          \
      "Закрыто долгов: %n", "%n ta qarz yopildi")                                                                 \
    T(wentToAdvance, "%1 went to advance", "%1 зачислено в аванс", "%1 avansga tushdi")                            \
    T(debtLeft, "Debt left: %1", "Остаток долга: %1", "Qolgan qarz: %1")                                           \
    T(closedBadge, "Closed", "Закрыт", "Yopilgan")                                                                  \
    T(close, "Close", "Закрыть", "Yopish")                                                                         \
    T(paymentsTitle, "Payments", "Платежи", "To'lovlar")                                                           \
    T(deletePaymentAsk, "Delete this payment? Debts will return to their previous state.",                         \
      "Удалить платёж? Долги вернутся в прежнее состояние.",                                                       \
      "Bu to'lovni o'chirasizmi? Qarzlar avvalgi holatiga qaytadi.")                                               \
    T(paymentDeleted, "Payment deleted", "Платёж удалён", "To'lov o'chirildi")                                    \
    T(deletePayment, "Delete payment", "Удалить платёж", "To'lovni o'chirish")

// Russian grammar sets the order of the P forms: in paymentsCount, 1 takes "платёж", 3 takes
// "платежа" and 5 takes "платежей". monthsCount and countOf repeat an abbreviation, and
// creditsClosed puts the number last ("Закрыто долгов: 3"), so one wording fits, yet all three
// slots must be filled to keep the argument count. Rows that look like duplicates can differ in
// another language: creditSaved and loanSaved match in Russian but not in Uzbek, and
// filterArchived and archiveAction match only in English. Compare all three texts before merging
// keys. A translation that drops %1, as in debtLeft, would lose the amount.
BORVIK_L10N_AREA(ledger, BORVIK_TEXTS_LEDGER)
