#pragma once

#include "l10n/l10n_text.h"

// Texts of the reports, the debtors list, the statement and the ledger
// export workbook.
#define BORVIK_TEXTS_REPORTS(T)                                                                   \
    T(sheetCustomers, "Customers", "Клиенты", "Mijozlar")                                         \
    T(sheetDebts, "Debts", "Долги", "Qarzlar")                                                    \
    T(sheetPayments, "Payments", "Оплаты", "To'lovlar")                                           \
    T(sheetDebtors, "Debtors", "Должники", "Qarzdorlar")                                          \
    T(colName, "Name", "Имя", "Ism")                                                              \
    T(colPhone, "Phone", "Телефон", "Telefon")                                                    \
    T(colAddress, "Address", "Адрес", "Manzil")                                                   \
    T(colBalance, "Balance (so'm)", "Баланс (сум)", "Balans (so'm)")                              \
    T(colLastCredit, "Last credit", "Последний долг", "Oxirgi qemdo")                             \
    T(colLastPayment, "Last payment", "Последняя оплата", "Oxirgi to'lov")                        \
    T(colTags, "Tags", "Теги", "Teglar")                                                          \
    T(colArchived, "Archived", "В архиве", "Arxivda")                                             \
    T(colNote, "Note", "Примечание", "Izoh")                                                      \
    T(colNumber, "Number", "Номер", "Raqam")                                                      \
    T(colDate, "Date", "Дата", "Sana")                                                            \
    T(colCustomer, "Customer", "Клиент", "Mijoz")                                                 \
    T(colAmount, "Amount (so'm)", "Сумма (сум)", "Summa (so'm)")                                  \
    T(colRemaining, "Remaining (so'm)", "Остаток (сум)", "Qoldiq (so'm)")                         \
    T(colStatus, "Status", "Статус", "Holat")                                                     \
    T(colType, "Type", "Тип", "Turi")                                                             \
    T(colDueDate, "Due date", "Срок", "Muddat")                                                   \
    T(colDescription, "Description", "Описание", "Tavsif")                                        \
    T(colMethod, "Method", "Способ", "Usul")                                                      \
    T(colDebt, "Debt (so'm)", "Долг (сум)", "Qarz (so'm)")                                        \
    T(colDaysOverdue, "Days overdue", "Дней просрочки", "Kechikkan kun")                          \
    T(yes, "Yes", "Да", "Ha")                                                                     \
    T(no, "No", "Нет", "Yo'q")                                                                    \
    T(kindQemdo, "Credit", "Товар в долг", "Qemdo")                                               \
    T(kindQarz, "Loan", "Долг", "Qarz")                                                           \
    T(statusOpen, "Open", "Открыт", "Ochiq")                                                      \
    T(statusPartial, "Partially paid", "Частично оплачен", "Qisman to'langan")                    \
    T(statusClosed, "Closed", "Закрыт", "Yopilgan")                                               \
    T(statusCancelled, "Cancelled", "Отменён", "Bekor qilingan")                                  \
    T(methodCash, "Cash", "Наличные", "Naqd")                                                     \
    T(methodCard, "Card", "Карта", "Karta")                                                       \
    T(methodTransfer, "Transfer", "Перевод", "O'tkazma")                                          \
    T(methodOther, "Other", "Другое", "Boshqa")                                                   \
    T(preparingFile, "Preparing file…", "Готовим файл…", "Fayl tayyorlanmoqda…")                  \
    T(nothingToExport, "Nothing to export", "Нечего экспортировать", "Chiqaradigan ma'lumot yo'q") \
    T(exportShareText, "%1 — credit report", "%1 — отчёт по долгам", "%1 — qemdo hisoboti")

BORVIK_L10N_AREA(reports, BORVIK_TEXTS_REPORTS)
