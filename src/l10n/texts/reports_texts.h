/*
 * Supplies the wording for report figures and charts, exported sheets, the printable statement,
 * and the preview, result and refusals of a spreadsheet import. The entries form one macro list
 * whose T and P parameters are supplied at expansion, T for a fixed text and P for one that varies
 * with a count. Larger import messages are put together from smaller entries: a row message takes
 * a reason as its last value, and counted phrases can fill the places of a summary. The list is a
 * single logical line joined by trailing backslashes, so a line without one ends it early, and a
 * // comment inside would swallow the rest.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the reports, the debtors list, the statement and the ledger
// export workbook.
#define BORVIK_TEXTS_REPORTS(T, P)                                                                \
    T(sheetCustomers, "Customers", "Клиенты", "Mijozlar")                                         \
    T(sheetDebts, "Debts", "Долги", "Qarzlar")                                                    \
    T(sheetPayments, "Payments", "Оплаты", "To'lovlar")                                           \
    T(sheetDebtors, "Debtors", "Должники", "Qarzdorlar")                                          \
    T(colName, "Name", "Имя", "Ism")                                                              \
    T(colPhone, "Phone", "Телефон", "Telefon")                                                    \
    T(colAddress, "Address", "Адрес", "Manzil")                                                   \
    T(colBalance, "Balance (so'm)", "Баланс (сум)", "Balans (so'm)")                              \
    T(colLastCredit, "Last debt", "Последний долг", "Oxirgi qarz")                             \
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
    T(kindQemdo, "Credit", "Товар в долг", "Nasiya")                                               \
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
    T(exportShareText, "%1 — debt report", "%1 — отчёт по долгам", "%1 — qarz hisoboti")             \
    T(title, "Reports", "Отчёты", "Hisobotlar")                                                          \
    T(exportTooltip, "Export to Excel", "Экспорт в Excel", "Excelga chiqarish")                          \
    T(period7, "7 days", "7 дней", "7 kun")                                                              \
    T(period30, "30 days", "30 дней", "30 kun")                                                          \
    T(period90, "3 months", "3 месяца", "3 oy")                                                          \
    T(period365, "1 year", "1 год", "1 yil")                                                             \
    T(emptyTitle, "No data for the report", "Нет данных для отчёта", "Hisobot uchun ma'lumot yo'q")     \
    T(emptyText, "Numbers will appear here once debts and payments are recorded.",                     \
      "Цифры появятся, как только появятся долги и оплаты.",                                             \
      "Qarz va to'lovlar yozilgach, raqamlar shu yerda chiqadi.")                                       \
    T(totalDebt, "Total debt", "Всего долга", "Jami qarz")                                               \
    P(debtorCount, "%n debtor", "%n debtors", "%n должник", "%n должника", "%n должников",               \
      "%n ta qarzdor")                                                                                   \
    T(creditGiven, "Debts given", "Выдано в долг", "Berilgan qarz")                                    \
    T(paymentsReceived, "Payments received", "Поступило", "Tushgan to'lov")                              \
    T(cashFlow, "Cash flow", "Движение денег", "Pul oqimi")                                              \
    T(overdue, "Overdue", "Просроченные", "Muddati o'tganlar")                                           \
    T(paymentMethods, "Payment methods", "Способы оплаты", "To'lov usullari")                            \
    T(topDebtors, "Top debtors", "Крупнейшие должники", "Eng katta qarzdorlar")                          \
    T(noActivity, "No activity in this period", "За этот период движений не было",                       \
      "Bu davrda harakat bo'lmagan")                                                                     \
    T(axisThousand, "K", "тыс", "ming")                                                                  \
    T(axisMillion, "M", "млн", "mln")                                                                    \
    T(noOverdue, "No overdue debts", "Просроченных долгов нет", "Muddati o'tgan qarz yo'q")          \
    T(bucketToday, "Today", "Сегодня", "Bugun")                                                          \
    T(bucket1to7, "1–7 days", "1–7 дней", "1–7 kun")                                                     \
    T(bucket8to30, "8–30 days", "8–30 дней", "8–30 kun")                                                 \
    T(bucket30plus, "30+ days", "30+ дней", "30+ kun")                                                   \
    T(chartsUnavailable, "The charts can't be shown: %1 is missing or damaged.",                         \
      "Не удаётся показать графики: файл %1 отсутствует или повреждён.",                               \
      "Grafiklarni ko'rsatib bo'lmaydi: %1 fayli yo'q yoki buzilgan.")                                   \
    T(noPayments, "No payments in this period", "За этот период оплат не было",                          \
      "Bu davrda to'lov bo'lmagan")                                                                      \
    T(noCustomers, "No customers yet", "Клиентов пока нет", "Hali mijoz yo'q")                           \
    T(showAll, "Show all", "Показать все", "Hammasini ko'rish")                                          \
    T(debtorsTitle, "Debtors", "Должники", "Qarzdorlar")                                                 \
    P(rowOverdue, "%n day overdue", "%n days overdue", "Просрочка %n дн.", "Просрочка %n дн.",           \
      "Просрочка %n дн.", "%n kun kechikdi")                                                             \
    T(rowLastPayment, "Last payment: %1", "Последняя оплата: %1", "Oxirgi to'lov: %1")                   \
    T(rowNeverPaid, "No payments", "Оплат не было", "To'lov bo'lmagan")                                  \
    T(statementTitle, "Reconciliation statement", "Акт сверки", "Akt-sverka")                            \
    T(statementAllTime, "All time", "Вся история", "Butun tarix")                                        \
    T(customerMissing, "Customer not found.", "Клиент не найден.", "Mijoz topilmadi.")                   \
    T(statementMenu, "Reconciliation statement", "Акт сверки", "Akt-sverka")                             \
    T(refresh, "Refresh", "Обновить", "Yangilash")                                                       \
    T(print, "Print", "Печать", "Chop etish")                                                            \
    T(share, "Save as PDF", "Сохранить в PDF", "PDF sifatida saqlash")                                   \
    T(saved, "Saved: %1", "Сохранено: %1", "Saqlandi: %1")                                               \
    T(stCustomer, "Customer", "Клиент", "Mijoz")                                                         \
    T(stPhone, "Phone", "Телефон", "Telefon")                                                            \
    T(stPeriod, "Period", "Период", "Davr")                                                              \
    T(stOpening, "Opening balance", "Сальдо на начало", "Boshlang'ich qoldiq")                           \
    T(stClosing, "Closing balance", "Сальдо на конец", "Yakuniy qoldiq")                                 \
    T(stDate, "Date", "Дата", "Sana")                                                                    \
    T(stNote, "Note", "Описание", "Izoh")                                                                \
    T(stCredit, "Debt", "Долг", "Qarz")                                                               \
    T(stPayment, "Payment", "Оплата", "To'lov")                                                          \
    T(stBalance, "Balance", "Сальдо", "Qoldiq")                                                          \
    T(stTotal, "Total", "Итого", "Jami")                                                                 \
    T(stOwes, "Customer owes the shop", "Клиент должен магазину", "Mijoz do'konga qarzdor")              \
    T(stPrepaid, "Shop owes the customer — prepayment", "Магазин должен клиенту — предоплата",           \
      "Do'kon mijozga qarzdor — oldindan to'lov")                                                        \
    T(stSettled, "Fully settled", "Взаиморасчёты закрыты", "Hisob-kitob to'liq yopilgan")                \
    T(stOwnerSignature, "Shop owner (signature)", "Владелец (подпись)", "Do'kon egasi (imzo)")           \
    T(stCustomerSignature, "Customer (signature)", "Клиент (подпись)", "Mijoz (imzo)")                   \
    T(stGenerated, "Generated", "Составлен", "Tuzilgan")                                                 \
    T(excelMenu, "Excel", "Excel", "Excel")                                                              \
    T(importMenu, "Import from Excel", "Импорт из Excel", "Excel'dan import")                            \
    T(templateMenu, "Download sample file", "Скачать образец файла", "Namuna faylni yuklab olish")       \
    T(importFiles, "Spreadsheets (*.xlsx *.csv)", "Таблицы (*.xlsx *.csv)", "Jadvallar (*.xlsx *.csv)")  \
    T(readFailed, "Couldn't read the file. It must be .xlsx or .csv.",                                   \
      "Не удалось прочитать файл. Нужен .xlsx или .csv.",                                                \
      "Faylni o'qib bo'lmadi. U .xlsx yoki .csv bo'lishi kerak.")                                        \
    T(fileTooLarge, "The file is too large: an import takes at most %1 rows and %2 MB.",                 \
      "Файл слишком большой: импорт принимает не более %1 строк и %2 МБ.",                               \
      "Fayl juda katta: importga ko'pi bilan %1 qator va %2 MB olinadi.")                               \
    T(readEncoding, "Couldn't read the file: it is not UTF-8 text. Save it as \"CSV UTF-8\" or as .xlsx.",   \
      "Не удалось прочитать файл: это не текст UTF-8. Сохраните его как «CSV UTF-8» или .xlsx.",       \
      "Faylni o'qib bo'lmadi: u UTF-8 matni emas. Uni \"CSV UTF-8\" yoki .xlsx qilib saqlang.")          \
    T(readDamaged, "Couldn't read the file: the workbook is damaged or not a spreadsheet.",                \
      "Не удалось прочитать файл: книга повреждена или это не таблица.",                                 \
      "Faylni o'qib bo'lmadi: kitob buzilgan yoki u jadval emas.")                                        \
    T(readUnsafe, "Couldn't read the file: the workbook declares its own entities, which an import never reads.", \
      "Не удалось прочитать файл: книга объявляет свои сущности, такие файлы не импортируются.",         \
      "Faylni o'qib bo'lmadi: kitob o'z obyektlarini e'lon qiladi, bunday fayl import qilinmaydi.")       \
    T(readTooDeep, "Couldn't read the file: its elements are nested deeper than %1 levels.",               \
      "Не удалось прочитать файл: элементы вложены глубже %1 уровней.",                                  \
      "Faylni o'qib bo'lmadi: elementlar %1 darajadan chuqurroq joylashgan.")                             \
    T(readNoSheet, "Couldn't read the file: the workbook has no sheet.",                                   \
      "Не удалось прочитать файл: в книге нет листа.", "Faylni o'qib bo'lmadi: kitobda varaq yo'q.")      \
    T(readEmpty, "The file is empty.", "Файл пуст.", "Fayl bo'sh.")                                      \
    T(readBadColumn, "Couldn't read the file: a cell lies past column XFD.",                               \
      "Не удалось прочитать файл: ячейка за столбцом XFD.",                                               \
      "Faylni o'qib bo'lmadi: katak XFD ustunidan keyin joylashgan.")                                     \
    T(unpackedTooLarge, "The file is too large: a workbook may unpack to at most %1 MB.",                  \
      "Файл слишком большой: книга может распаковываться не более чем в %1 МБ.",                         \
      "Fayl juda katta: kitob ko'pi bilan %1 MB ga ochilishi mumkin.")                                    \
    T(cellTooLarge, "The file has a cell longer than %1 characters.",                                      \
      "В файле есть ячейка длиннее %1 символов.", "Faylda %1 belgidan uzun katak bor.")                   \
    T(cellsTooMany, "The file is too large: an import takes at most %1 cells.",                            \
      "Файл слишком большой: импорт принимает не более %1 ячеек.",                                        \
      "Fayl juda katta: importga ko'pi bilan %1 ta katak olinadi.")                                       \
    T(textTooLarge, "The file is too large: an import takes at most %1 million characters of text.",       \
      "Файл слишком большой: импорт принимает не более %1 млн символов текста.",                          \
      "Fayl juda katta: importga ko'pi bilan %1 mln belgi matn olinadi.")                                 \
    T(noColumns, "The file has no \"Customer\" and \"Amount\" columns. See the sample file.",            \
      "В файле нет колонок «Клиент» и «Сумма». Посмотрите образец.",                                     \
      "Faylda \"Mijoz\" va \"Summa\" ustunlari topilmadi. Namuna faylga qarang.")                        \
    T(imported, "Imported: %1, %2. Duplicates skipped: %3", "Записано: %1, %2. Повторов пропущено: %3",  \
      "Yozildi: %1, %2. Takror (o'tkazildi): %3")                                                        \
    P(debtCount, "%n debt", "%n debts", "%n долг", "%n долга", "%n долгов", "%n ta qarz")                \
    P(newCustomerCount, "%n new customer", "%n new customers", "%n новый клиент", "%n новых клиента",    \
      "%n новых клиентов", "%n ta yangi mijoz")                                                          \
    T(previewCounts, "%1, %2", "%1, %2", "%1, %2")                                                       \
    P(customerCount, "%n customer", "%n customers", "%n клиент", "%n клиента", "%n клиентов",            \
      "%n ta mijoz")                                                                                     \
    T(previewHint,                                                                                       \
      "Customers are matched by phone or name; if not found, a new one is created. Rows imported "      \
      "before won't be added again.",                                                                    \
      "Клиент ищется по телефону или имени, если не найден — создаётся. Уже импортированные строки "     \
      "повторно не записываются.",                                                                       \
      "Mijoz telefon yoki ism bo'yicha topiladi, topilmasa yangisi yaratiladi. Avval import qilingan "   \
      "qatorlar qayta yozilmaydi.")                                                                      \
    T(ownExportNote,                                                                                     \
      "This is the app's own export: customers with their phones come in, and each open debt at what "   \
      "is left of it. Payments, goods lines, schedules and advances are not carried. To move a whole "   \
      "shop, use Backup and Restore.",                                                                   \
      "Это выгрузка самого приложения: переносятся клиенты с телефонами и каждый открытый долг на "      \
      "сумму остатка. Оплаты, товары, графики платежей и авансы не переносятся. Чтобы перенести "       \
      "магазин целиком, используйте резервную копию и восстановление.",                                  \
      "Bu ilovaning o'z eksporti: mijozlar telefonlari bilan va har bir ochiq qarz qoldig'i bo'yicha "   \
      "o'tadi. To'lovlar, tovarlar, to'lov jadvallari va avanslar o'tmaydi. Do'konni butunlay ko'chirish " \
      "uchun zaxira nusxa va tiklashdan foydalaning.")                                                  \
    P(rowsSkipped, "%n row will be skipped", "%n rows will be skipped", "Пропущено строк: %n",           \
      "Пропущено строк: %n", "Пропущено строк: %n", "%n ta qator o'tkazib yuboriladi")                   \
    T(errorRow, "Row %1", "Строка %1", "%1-qator")                                                       \
    P(importConfirm, "Import %n debt", "Import %n debts", "Записать долгов: %n", "Записать долгов: %n",  \
      "Записать долгов: %n", "%n ta qarzni yozish")                                                      \
    T(problemNoCustomer, "no customer name", "нет имени клиента", "mijoz ismi yo'q")                     \
    T(problemBadAmount, "invalid amount", "неверная сумма", "summa noto'g'ri")                           \
    T(problemNonPositive, "amount must be greater than zero", "сумма должна быть больше нуля",           \
      "summa noldan katta bo'lishi kerak")                                                               \
    T(problemBadDate, "invalid date", "неверная дата", "sana noto'g'ri")                                 \
    T(rowRefused, "Row %1: %2", "Строка %1: %2", "%1-qator: %2")                                         \
    T(sheetRowRefused, "Sheet \"%1\", row %2: %3", "Лист «%1», строка %2: %3", "\"%1\" varag'i, %2-qator: %3") \
    T(problemTotalTooLarge, "the file's total would be too large", "сумма по файлу стала бы слишком большой", \
      "fayl bo'yicha jami summa juda katta bo'lib qoladi")                                               \
    T(problemNameTooLong, "customer name longer than %1 characters", "имя клиента длиннее %1 символов",   \
      "mijoz ismi %1 belgidan uzun")                                                                     \
    T(problemPhoneTooLong, "phone with more than %1 digits", "в телефоне больше %1 цифр",                \
      "telefon raqamida %1 tadan ko'p raqam")                                                                \
    T(problemCancelled, "cancelled entry", "отменённая запись", "bekor qilingan yozuv")                  \
    T(problemClosed, "paid in full", "полностью оплачен", "to'liq to'langan")                            \
    T(ownExportColumnsMissing, "Columns missing from this export: %1.", "В выгрузке нет столбцов: %1.",  \
      "Eksportda yo'q ustunlar: %1.")                                                                    \
    T(ownExportNoNumbers, "Debts already in this shop are recognised by customer, amount and date.",     \
      "Уже записанные долги узнаются по клиенту, сумме и дате.",                                         \
      "Do'kondagi bor qarzlar mijoz, summa va sana bo'yicha aniqlanadi.")                                \
    T(ownExportNoStatus, "Debts with nothing left are left out; a cancelled one can't be told apart.",   \
      "Долги без остатка не переносятся; отменённый долг отличить нельзя.",                              \
      "Qoldig'i yo'q qarzlar o'tkazilmaydi; bekor qilinganini ajratib bo'lmaydi.")                       \
    T(ownExportUnreadable,                                                                               \
      "This Borvik export has no %1 column: whose each debt is and what is left of it can't be told, "   \
      "so nothing is imported. Put the column back or export again.",                                    \
      "В этой выгрузке Borvik нет столбца %1: нельзя понять, чей каждый долг и сколько по нему "          \
      "осталось, поэтому ничего не импортируется. Верните столбец или выгрузите заново.",                \
      "Bu Borvik eksportida %1 ustuni yo'q: har bir qarz kimniki va qancha qolgani aniq emas, shuning "  \
      "uchun hech narsa import qilinmaydi. Ustunni qaytaring yoki qaytadan eksport qiling.")             \
    T(problemSharedName, "several customers in the file have this name and the row doesn't say whose "  \
      "debt it is", "это имя у нескольких клиентов в файле, и строка не говорит, чей это долг",           \
      "bu ism fayldagi bir nechta mijozda bor va qator qarz kimniki ekanini aytmaydi")                   \
    T(problemCellTooLong, "cell longer than %1 characters", "ячейка длиннее %1 символов",                \
      "katak %1 belgidan uzun")                                                                          \
    T(problemDescriptionTooLong, "description longer than %1 characters", "описание длиннее %1 символов", \
      "tavsif %1 belgidan uzun")                                                                         \
    T(errorSheetRow, "Sheet \"%1\", row %2", "Лист «%1», строка %2", "\"%1\" varag'i, %2-qator")           \
    T(nothingNew, "Nothing new to import.", "Нечего добавлять: нового в файле нет.",                      \
      "Import qilinadigan yangi narsa yo'q.")                                                            \
    T(readingFile, "Reading the file…", "Читаем файл…", "Fayl o'qilmoqda…")                              \
    T(importing, "Importing…", "Записываем…", "Yozilmoqda…")                                             \
    T(sampleCustomer1, "Zarvon Orzanov", "Zarvon Orzanov", "Zarvon Orzanov")                             \
    T(sampleCustomer2, "Nurvela Osmirova", "Nurvela Osmirova", "Nurvela Osmirova")                       \
    T(sampleGoods, "Flour, sugar", "Мука, сахар", "Un, shakar")

// The problem texts start in lower case because they follow a colon: rowRefused with 5 and
// problemBadAmount reads "Row 5: invalid amount", while sheetRowRefused puts the sheet first and
// so moves the row to %2 and the reason to %3. The unit of a limit is part of the text:
// textTooLarge says "%1 million", so a limit of 5000000 characters is passed as 5. Neighbouring
// string literals, as in previewHint, join into one text; only a comma starts the next language,
// so a stray or missing comma shifts the languages. In rowsSkipped the Russian number follows a
// colon, which lets all three forms match.
BORVIK_L10N_AREA(reports, BORVIK_TEXTS_REPORTS)
