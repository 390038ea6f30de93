/*
 * Provides wording that several screens can use alike: the currency suffix, debt statuses, due
 * dates, amount errors, saving a copy of a file, and discarding a form. The macro list is passed
 * to the area macro under the name shared, with T for fixed texts and P for the two day counts.
 * Some names, such as cancel and close, also occur in the lists of other areas with entries of
 * their own, so changing a text here leaves those as they are. Names within this one list have to
 * stay distinct.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the shared screen elements (buttons, amounts, chips, dialogs).
#define BORVIK_TEXTS_SHARED(T, P)                                                               \
    T(cancel, "Cancel", "Отмена", "Bekor qilish")                                               \
    T(amountLabel, "Amount", "Сумма", "Summa")                                                  \
    T(currencySuffix, "so'm", "сум", "so'm")                                                    \
    T(statusOpen, "Open", "Открыт", "Ochiq")                                                    \
    T(statusPartial, "Partially paid", "Частично оплачен", "Qisman to'langan")                  \
    T(statusClosed, "Closed", "Закрыт", "Yopilgan")                                             \
    T(statusCancelled, "Cancelled", "Отменён", "Bekor qilingan")                                \
    P(daysOverdue, "%n day overdue", "%n days overdue", "Просрочен на %n дн.",                  \
      "Просрочен на %n дн.", "Просрочен на %n дн.", "%n kun kechikkan")                         \
    P(dueInDays, "In %n day", "In %n days", "Через %n дн.", "Через %n дн.", "Через %n дн.",     \
      "%n kundan keyin")                                                                        \
    T(dueToday, "Due today", "Срок сегодня", "Bugun muddati")                                   \
    T(enterAmount, "Enter an amount", "Введите сумму", "Summa kiriting")                        \
    T(amountTooLarge, "Amount is too large", "Слишком большая сумма", "Summa juda katta")      \
    T(writeAmountLike, "Write 350 000 or 350000,50", "Пишите так: 350 000 или 350000,50",       \
      "Shunday yozing: 350 000 yoki 350000,50")                                                 \
    T(amountMustBePositive, "Amount must be greater than zero", "Сумма должна быть больше нуля", \
      "Summa noldan katta bo'lsin")                                                             \
    T(errorTitle, "Error", "Ошибка", "Xatolik")                                                 \
    T(saveCopyTitle, "Save as", "Сохранить как", "Saqlash")                                     \
    T(saveCopyFailed, "Could not save the file: %1", "Не удалось сохранить файл: %1",           \
      "Faylni saqlab bo'lmadi: %1")                                                             \
    T(saveOverOwnFile,                                                                           \
      "%1 is Borvik's own file (the ledger or its settings): saving over it would destroy your data. " \
      "Choose another name or folder.",                                                          \
      "%1 — собственный файл Borvik (книга или её настройки): запись поверх него уничтожит ваши данные. " \
      "Выберите другое имя или папку.",                                                          \
      "%1 — Borvikning o'z fayli (daftar yoki uning sozlamalari): ustiga yozish ma'lumotlaringizni " \
      "yo'q qiladi. Boshqa nom yoki papka tanlang.")                                             \
    T(excelFiles, "Excel workbooks (*.xlsx)", "Книги Excel (*.xlsx)", "Excel fayllari (*.xlsx)")  \
    T(pdfFiles, "PDF documents (*.pdf)", "Документы PDF (*.pdf)", "PDF hujjatlar (*.pdf)")       \
    T(unsafeLink, "This link doesn't look safe, so it wasn't opened.",                           \
      "Эта ссылка выглядит небезопасной, поэтому она не открыта.",                              \
      "Bu havola xavfsiz emasga o'xshaydi, shuning uchun ochilmadi.")                         \
    T(discardTitle, "Discard what you typed?", "Не сохранять введённое?", "Kiritilganlar saqlanmasinmi?") \
    T(discardMessage, "The form closes and what you typed is lost.",                          \
      "Форма закроется, введённое пропадёт.", "Oyna yopiladi, kiritilganlar yo'qoladi.")     \
    T(discard, "Discard", "Не сохранять", "Saqlamaslik")                                         \
    T(close, "Close", "Закрыть", "Yopish")

// Due dates are split by case: two days late reads "2 days overdue", three days ahead "In 3 days",
// and the day itself has its own text, dueToday, without a number. Russian abbreviates the word
// for days, so its three forms match. %1 must survive in every translation of saveCopyFailed and
// saveOverOwnFile, or the inserted detail is lost. In excelFiles and pdfFiles only the words are
// translated; the pattern in parentheses is identical in each language. The unsafeLink text says
// the link was not opened, so it is true only when shown instead of opening it.
BORVIK_L10N_AREA(shared, BORVIK_TEXTS_SHARED)
