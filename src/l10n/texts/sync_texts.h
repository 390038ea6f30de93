/*
 * Holds the wording of the sync status badge, the sync settings block and the notes about refused
 * or overwritten changes as one macro list, with no code of its own. A T row is a name followed by
 * English, Russian and Uzbek text; a P row is for counts and carries two English, three Russian
 * and one Uzbek form around %n. The list takes T and P as parameters, so whoever expands it
 * decides what a row turns into. The closing line hands the list to the area macro under the name
 * sync. Many sentences are built from other rows, so wording and placeholders have to fit together
 * across rows.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the sync badge and the sync block of Settings.
#define BORVIK_TEXTS_SYNC(T, P)                                                                           \
    T(syncing, "Syncing", "Синхронизация…", "Sinxronlanmoqda")                                            \
    T(error, "Sync error", "Ошибка синхронизации", "Sinxronlash xatosi")                                  \
    T(offline, "Offline", "Офлайн", "Offline")                                                            \
    T(synced, "Synced", "Синхронизировано", "Sinxronlangan")                                              \
    P(pending, "%n pending", "%n pending", "%n в очереди", "%n в очереди", "%n в очереди",                \
      "%n ta kutmoqda")                                                                                   \
    T(heading, "Sync", "Синхронизация", "Sinxronizatsiya")                                                \
    T(notYet, "Not synced yet", "Ещё не синхронизировано", "Hali sinxronlanmagan")                        \
    T(last, "Last: %1", "Последняя: %1", "Oxirgi: %1")                                                    \
    T(syncNow, "Sync now", "Синхронизировать", "Sinxronlash")                                             \
    T(offlineNote, "You're working offline. Data is saved on this device.",                               \
      "Вы работаете офлайн. Данные сохраняются на устройстве.",                                           \
      "Offline ishlayapsiz. Ma'lumot qurilmada saqlanadi.")                                               \
    T(fullReload, "Full reload", "Полная перезагрузка", "To'liq qayta yuklash")                           \
    T(fullReloadMessage, "Server data will be downloaded again. Your unsent entries will be kept.",       \
      "Данные будут загружены заново. Неотправленные записи сохранятся.",                                 \
      "Server ma'lumotlari qaytadan yuklanadi. Yuborilmagan yozuvlaringiz saqlanadi.")                    \
    T(confirm, "Confirm", "Подтвердить", "Tasdiqlash")                                                    \
    P(entriesSynced, "%n entry synced", "%n entries synced", "Синхронизировано записей: %n",              \
      "Синхронизировано записей: %n", "Синхронизировано записей: %n", "%n ta yozuv sinxronlandi")         \
    T(errors, "Errors", "Ошибки", "Xatoliklar")                                                           \
    P(undoneForRole, "%n change was refused by the server and undone: only the shop owner can do this.",  \
      "%n changes were refused by the server and undone: only the shop owner can do this.",               \
      "Сервер отклонил %n изменение, оно отменено: это может сделать только владелец магазина.",          \
      "Сервер отклонил %n изменения, они отменены: это может сделать только владелец магазина.",          \
      "Сервер отклонил %n изменений, они отменены: это может сделать только владелец магазина.",          \
      "Server %n ta o'zgarishni rad etdi, ular bekor qilindi: buni faqat do'kon egasi qila oladi.")        \
    T(retry, "Retry", "Повторить", "Qayta urinish")                                                       \
    P(moreFailures, "%n more entry not shown", "%n more entries not shown", "Ещё %n запись не показана",   \
      "Ещё %n записи не показаны", "Ещё %n записей не показано", "Yana %n ta yozuv ko'rsatilmagan")       \
    T(recordCustomer, "Customer", "Клиент", "Mijoz")                                                      \
    T(recordDebt, "Debt", "Долг", "Qarz")                                                                 \
    T(recordDebtItem, "Goods line of a debt", "Товар в долге", "Qarzdagi mahsulot")                       \
    T(recordInstallment, "Instalment of a debt", "Платёж по графику долга", "Qarz bo'yicha bo'lib to'lov")  \
    T(recordPayment, "Payment", "Платёж", "To'lov")                                                       \
    T(recordCashAccount, "Cash wallet", "Кошелёк кассы", "Kassa hamyoni")                                 \
    T(recordCashCategory, "Cash category", "Категория кассы", "Kassa toifasi")                            \
    T(recordCashOrder, "Cash order", "Кассовый ордер", "Kassa orderi")                                    \
    T(recordCashEntry, "Cash entry", "Запись кассы", "Kassa yozuvi")                                      \
    T(recordCashScheduled, "Scheduled cash entry", "Плановая запись кассы", "Rejalashtirilgan kassa yozuvi") \
    T(recordBorrowing, "Borrowing", "Заём", "Qarz olish")                                                 \
    T(recordRepayment, "Borrowing repayment", "Возврат займа", "Qarzni qaytarish")                        \
    T(recordPersonal, "Personal entry", "Личная запись", "Shaxsiy yozuv")                                 \
    T(recordOther, "Record", "Запись", "Yozuv")                                                           \
    T(refusedValue, "The server did not accept its field \"%1\" (too long, out of range or missing).",     \
      "Сервер не принял поле «%1» (слишком длинное, вне допустимого или пустое).",                         \
      "Server «%1» maydonini qabul qilmadi (juda uzun, ruxsat etilganidan tashqarida yoki bo'sh).")        \
    T(refusedSomeValue, "The server did not accept one of its values (too long, out of range or missing).", \
      "Сервер не принял одно из её значений (слишком длинное, вне допустимого или пустое).",               \
      "Server uning qiymatlaridan birini qabul qilmadi (juda uzun, ruxsat etilganidan tashqarida yoki bo'sh).") \
    T(fixValue, "Open it, correct that value and save it again.",                                         \
      "Откройте запись, исправьте это значение и сохраните снова.",                                       \
      "Yozuvni oching, shu qiymatni tuzating va qayta saqlang.")                                          \
    T(refusedParent, "The server does not have the record it belongs to (its customer or debt).",         \
      "На сервере нет записи, к которой она относится (клиента или долга).",                              \
      "Serverda u tegishli yozuv (mijoz yoki qarz) yo'q.")                                                \
    T(fixParent, "Fix the failed customer or debt above it first; this one is sent after it.",            \
      "Сначала исправьте клиента или долг с ошибкой; эта запись отправится после него.",                  \
      "Avval xatoli mijoz yoki qarzni tuzating; bu yozuv undan keyin yuboriladi.")                        \
    T(waitsForParent, "It waits for the record it belongs to, which the server refused.",                 \
      "Ждёт запись, к которой относится: сервер её отклонил.",                                            \
      "U tegishli yozuvni kutmoqda: server o'sha yozuvni rad etgan.")                                     \
    T(fixWaitingParent, "Fix that record first (it is in this list); this one is then sent by itself.",   \
      "Сначала исправьте ту запись (она в этом списке); эта отправится сама.",                             \
      "Avval o'sha yozuvni tuzating (u shu ro'yxatda); bu yozuv keyin o'zi yuboriladi.")                   \
    T(refusedId, "Its identifier belongs to a record of another shop.",                                   \
      "Её идентификатор принадлежит записи другого магазина.",                                            \
      "Uning identifikatori boshqa do'kon yozuviga tegishli.")                                            \
    T(fixId, "Delete it and enter it again.", "Удалите запись и введите её заново.",                      \
      "Yozuvni o'chiring va qaytadan kiriting.")                                                          \
    T(refusedKind, "The server does not accept this kind of change from this version of the app.",        \
      "Сервер не принимает такое изменение от этой версии приложения.",                                   \
      "Server dasturning bu versiyasidan bunday o'zgarishni qabul qilmaydi.")                             \
    T(fixKind, "Update the app, then tap Retry.", "Обновите приложение и нажмите «Повторить».",           \
      "Dasturni yangilang, so'ng «Qayta urinish»ni bosing.")                                              \
    T(refusedOther, "The server refused it without saying why.", "Сервер отклонил запись без объяснения.", \
      "Server yozuvni sababini aytmasdan rad etdi.")                                                      \
    T(fixOther, "Tap Retry; if it is refused again, tell your administrator.",                            \
      "Нажмите «Повторить»; если снова откажет, сообщите администратору.",                                \
      "«Qayta urinish»ni bosing; yana rad etilsa, administratorga xabar bering.")          \
    T(lostBlock, "Your changes that were not kept", "Ваши изменения, которые не сохранились",                 \
      "Saqlanmagan o'zgarishlaringiz")                                                                        \
    T(lostValue, "%1: yours %2, kept %3", "%1: ваше %2, сохранено %3", "%1: sizniki %2, saqlangani %3")      \
    T(lostValueGone, "%1: yours %2", "%1: ваше %2", "%1: sizniki %2")                                      \
    T(lostGone, "Another computer deleted the %1 %2, so your change was not kept",                           \
      "Другой компьютер удалил %1 %2, поэтому ваше изменение не сохранилось",                                \
      "Boshqa kompyuter %1 %2 yozuvini o'chirdi, shuning uchun o'zgarishingiz saqlanmadi")                          \
    T(lostGonePaymentKept, "Another computer deleted the %1 %2; your payment was kept as its expense",         \
      "Другой компьютер удалил %1 %2; ваша оплата сохранена как расход",                                     \
      "Boshqa kompyuter %1 %2 yozuvini o'chirdi; to'lovingiz chiqim sifatida saqlandi")                          \
    T(lostWhy, "Another device changed this record first. Apply your change again?",                          \
      "Другое устройство изменило эту запись раньше. Применить ваше изменение снова?",                        \
      "Boshqa qurilma bu yozuvni oldinroq o'zgartirdi. O'zgarishingizni qayta qo'llaysizmi?")                 \
    T(applyAgain, "Apply again", "Применить снова", "Qayta qo'llash")                                         \
    T(dismissLost, "Dismiss", "Скрыть", "Yopish")                                                             \
    T(appliedAgain, "Your change was applied again", "Ваше изменение применено снова",                        \
      "O'zgarishingiz qayta qo'llandi")                                                                       \
    T(notAppliedAgain, "Your change could not be applied again: %1", "Ваше изменение не удалось применить снова: %1", \
      "O'zgarishingizni qayta qo'llab bo'lmadi: %1")                                                          \
    T(lostEmpty, "(empty)", "(пусто)", "(bo'sh)")                                                             \
    T(fieldAmount, "Amount", "Сумма", "Summa")                                                                \
    T(fieldDescription, "Description", "Описание", "Tavsif")                                                  \
    T(fieldName, "Name", "Имя", "Ism")                                                                        \
    T(fieldPhone, "Phone", "Телефон", "Telefon")                                                              \
    T(fieldDueDate, "Due date", "Срок", "Muddat")                                                             \
    T(fieldAddress, "Address", "Адрес", "Manzil")                                                             \
    T(fieldNote, "Note", "Заметка", "Izoh")                                                                   \
    T(fieldPayment, "Payment", "Оплата", "To'lov")                                                            \
    T(paymentMade, "recorded", "записана", "yozilgan")                                                        \
    T(paymentNone, "none", "нет", "yo'q")                                                                     \
    T(paidOn, "paid on %1 from %2", "оплачено %1 из «%2»", "%1 kuni «%2»dan to'langan")                        \
    T(notPaid, "not paid", "не оплачено", "to'lanmagan")                                                       \
    T(quoted, "\"%1\"", "«%1»", "«%1»")                                                                         \
    T(dueOn, "due %1", "срок %1", "muddati %1")                                                                \
    T(kindExpense, "Expense", "Расход", "Chiqim")                                                              \
    T(kindIncome, "Income", "Приход", "Kirim")                                                                 \
    T(kindBill, "Bill", "Платёж", "To'lov")                                                                    \
    T(kindBorrowing, "Borrowing", "Заём", "Olingan qarz")                                                      \
    T(kindRepayment, "Repayment", "Возврат", "Qaytarish")                                                      \
    T(kindPersonal, "Personal entry", "Личная запись", "Shaxsiy yozuv")                                        \
    T(kindGoodsLine, "Goods line", "Товар", "Mahsulot")                                                        \
    T(kindInstallment, "Schedule payment", "Платёж по графику", "Jadvaldagi to'lov")                           \
    T(lostDeleted, "You deleted the %1 %2; another computer changed it first, so it is back",                  \
      "Вы удалили %1 %2; другой компьютер изменил эту запись раньше, поэтому она вернулась",                  \
      "Siz o'chirgan %1 %2 qaytdi: boshqa kompyuter uni oldinroq o'zgartirdi")                                 \
    T(deleteAgain, "Delete again", "Удалить снова", "Qayta o'chirish")                                         \
    T(deleteAgainWhy, "Delete it again?", "Удалить её снова?", "Uni qayta o'chirasizmi?")                       \
    T(deletedAgain, "Deleted again", "Удалено снова", "Qayta o'chirildi")                                      \
    T(fieldTitle, "Title", "Название", "Nomi")                                                                 \
    T(fieldWallet, "Wallet", "Кошелёк", "Hamyon")                                                              \
    T(fieldCategory, "Category", "Категория", "Kategoriya")                                                    \
    T(fieldWhen, "Date and time", "Дата и время", "Sana va vaqt")                                              \
    T(fieldDate, "Date", "Дата", "Sana")                                                                       \
    T(fieldTime, "Time", "Время", "Vaqt")                                                                      \
    T(fieldLender, "Borrowed from", "У кого взяли", "Kimdan oldingiz")                                         \
    T(fieldRate, "Rate", "Курс", "Kurs")                                                                       \
    T(fieldRepeat, "Repeat", "Повтор", "Takrorlash")                                                           \
    T(fieldCreditLimit, "Credit limit", "Кредитный лимит", "Kredit chegarasi")                                 \
    T(fieldArchived, "Archived", "В архиве", "Arxivda")                                                        \
    T(fieldQty, "Quantity", "Количество", "Miqdor")                                                            \
    T(fieldPrice, "Price", "Цена", "Narx")                                                                     \
    T(fieldCounterparty, "Counterparty", "Контрагент", "Kontragent")                                           \
    T(fieldCustomer, "Customer", "Клиент", "Mijoz")                                                            \
    T(fieldOrder, "Order", "Ордер", "Order")                                                                   \
    T(fieldStatus, "Status", "Статус", "Holat")                                                                \
    T(fieldSchedule, "Payment schedule", "График платежей", "To'lov jadvali")                                  \
    T(fieldAuthor, "Author", "Автор", "Muallif")                                                               \
    T(fieldCurrency, "Currency", "Валюта", "Valyuta")                                                          \
    T(fieldKind, "Type", "Тип", "Turi")                                                                        \
    T(currencyDollar, "dollar", "доллар", "dollar")                                                            \
    T(fieldOther, "Another detail", "Другая деталь", "Boshqa ma'lumot")                                        \
    T(yes, "yes", "да", "ha")                                                                                  \
    T(no, "no", "нет", "yo'q")                                                                                 \
    T(monthly, "every month", "каждый месяц", "har oy")                                                        \
    T(otherRecord, "a record no longer here", "запись, которой уже нет", "endi yo'q yozuv")               \
    T(refusedDelete, "Only the owner can delete the %1 %2; the row is back",                                   \
      "Только владелец может удалить %1 %2; запись возвращена",                                               \
      "Faqat do'kon egasi %1 %2 ni o'chira oladi; yozuv qaytarildi")                                          \
    T(refusedDeletePart, "Only the owner can delete a schedule payment of the %1 %2; the row is back",        \
      "Только владелец может удалить платёж по графику (%1 %2); запись возвращена",                            \
      "Faqat do'kon egasi jadvaldagi to'lovni o'chira oladi (%1 %2); yozuv qaytarildi")                         \
    T(refusedCancel, "Only the owner can cancel the %1 %2; it stays open",                                     \
      "Только владелец может отменить %1 %2; он остаётся открытым",                                           \
      "Faqat do'kon egasi %1 %2 ni bekor qila oladi; u ochiq qoladi")                                         \
    T(refusedRestore, "Only the owner can bring back the deleted %1 %2; your change was not kept",             \
      "Только владелец может вернуть удалённую запись (%1 %2); ваше изменение не сохранилось",                 \
      "O'chirilgan %1 %2 ni faqat do'kon egasi qaytara oladi; o'zgarishingiz saqlanmadi")                     \
    T(refusedOwnerBooks, "The cash book and personal finance are the owner's alone; your change to the %1 %2 was undone", \
      "Касса и личные финансы — только для владельца; ваше изменение (%1 %2) отменено",                       \
      "Kassa va shaxsiy moliya faqat do'kon egasiniki; %1 %2 dagi o'zgarishingiz bekor qilindi")              \
    T(refusedByRole, "Only the owner can make this change to the %1 %2; it was undone",                        \
      "Только владелец может так изменить %1 %2; изменение отменено",                                         \
      "Faqat do'kon egasi %1 %2 ni bunday o'zgartira oladi; o'zgarish bekor qilindi")                \
    P(waitingForOthers, "%n change made by another user of this computer waits until they log in here",       \
      "%n changes made by other users of this computer wait until they log in here",                          \
      "%n изменение другого пользователя этого компьютера ждёт, пока он войдёт здесь",                        \
      "%n изменения других пользователей этого компьютера ждут, пока они войдут здесь",                       \
      "%n изменений других пользователей этого компьютера ждут, пока они войдут здесь",                       \
      "Bu kompyuterning boshqa foydalanuvchisi kiritgan %n ta o'zgarish u shu yerda kirguncha kutadi")        \
    T(changedSinceNote, "It has changed since this note: look at it again",                                  \
      "С тех пор запись изменилась: посмотрите на неё ещё раз",                                                \
      "Yozuv o'shandan beri o'zgardi: unga qaytadan qarang")                                                   \
    T(notApplicable, "This change can't be applied again here: make it in the form",                          \
      "Это изменение нельзя применить снова здесь: внесите его в форме",                                      \
      "Bu o'zgarishni bu yerda qayta qo'llab bo'lmaydi: uni formada kiriting")                                 \
    T(lostNotKept, "Your change of the %1 %2 was not kept: another computer changed it first",                \
      "Ваше изменение (%1 %2) не сохранилось: другой компьютер изменил запись раньше",                        \
      "%1 %2 bo'yicha o'zgarishingiz saqlanmadi: boshqa kompyuter uni oldinroq o'zgartirdi")

// The list is passed by name and must be defined above this line. In the list, a backslash ends
// each line but the last, and a // comment between rows would swallow the rows after it. Strings
// go by position, so a P row repeats a form that does not vary: entriesSynced has the same Russian
// text three times, while moreFailures has separate wording for counts like 1, 2 and 5. Keep the
// same %1, %2 and %3 in each language, though their order may differ. fixKind and fixOther quote
// the label of retry, so renaming that button means editing them in all three languages.
BORVIK_L10N_AREA(sync, BORVIK_TEXTS_SYNC)
