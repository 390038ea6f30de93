/*
 * Keeps the wording for plans, books, achievements, special days and the owner's own borrowings in
 * one trilingual list. The first four kinds follow a parallel pattern, each with a title, a "new"
 * label, a field prompt and a hint, followed by status labels whose number depends on the kind:
 * books have three, the others two. The borrowing rows then cover amounts, repayments, input
 * limits and confirmations. T rows give one text per language and the P row gives counted forms;
 * BORVIK_L10N_AREA takes the list at the end under the area name personal.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the owner's personal items and borrowings.
#define BORVIK_TEXTS_PERSONAL(T, P)                                                                            \
    T(titlePlan, "My plans", "Мои планы", "Rejalarim")                                                         \
    T(titleBook, "My books", "Мои книги", "Kitoblarim")                                                        \
    T(titleAchievement, "My achievements", "Мои достижения", "Yutuqlarim")                                     \
    T(titleEvent, "Birthdays and special days", "Дни рождения и важные даты",                                 \
      "Tug'ilgan kunlar va muhim kunlar")                                                                      \
    T(newPlan, "New plan", "Новый план", "Yangi reja")                                                         \
    T(newBook, "New book", "Новая книга", "Yangi kitob")                                                       \
    T(newAchievement, "New achievement", "Новое достижение", "Yangi yutuq")                                    \
    T(newEvent, "Special day", "Важная дата", "Muhim kun")                                                     \
    T(edit, "Edit", "Изменить", "Tahrirlash")                                                                  \
    T(fieldPlan, "What do you want to do?", "Что хотите сделать?", "Nima qilmoqchisiz?")                       \
    T(fieldBook, "Book title", "Название книги", "Kitob nomi")                                                 \
    T(fieldAchievement, "Achievement", "Достижение", "Yutuq")                                                  \
    T(fieldEvent, "Whose day / what day", "Чей / какой день", "Kimning / nimaning kuni")                       \
    T(dateDue, "Due date", "Срок", "Muddat")                                                                   \
    T(dateFinished, "Date finished", "Дата прочтения", "O'qib tugatgan sana")                                  \
    T(date, "Date", "Дата", "Sana")                                                                            \
    T(hintPlan, "Write down your goals and tasks with a deadline \u2014 they'll show up in the calendar.",     \
      "Запишите цели и задачи со сроком \u2014 они появятся в календаре.",                                     \
      "Maqsad va vazifalaringizni yozing, muddat qo'ying \u2014 kalendarda ko'rinadi.")                        \
    T(hintBook, "Keep track of books you've read and want to read.",                                          \
      "Записывайте прочитанные и желаемые книги.",                                                             \
      "O'qigan va o'qimoqchi bo'lgan kitoblaringizni yozing.")                                                 \
    T(hintAchievement, "Write down what you've achieved and what you want to achieve.",                       \
      "Записывайте, чего достигли и чего хотите достичь.",                                                     \
      "Erishganlaringizni va erishmoqchi bo'lganlaringizni yozing.")                                           \
    T(hintEvent, "Add your family's birthdays and special dates \u2014 we'll remind you in advance.",          \
      "Добавьте дни рождения близких и важные даты \u2014 напомним заранее.",                                  \
      "Oila a'zolaringizning tug'ilgan kunlari va muhim sanalarni qo'shing \u2014 oldindan eslatamiz.")       \
    T(statusTodo, "To do", "Сделать", "Qilinadi")                                                              \
    T(statusDone, "Done", "Сделано", "Bajarildi")                                                              \
    T(statusWant, "Want to read", "Хочу прочитать", "O'qimoqchiman")                                           \
    T(statusReading, "Reading", "Читаю", "O'qiyapman")                                                         \
    T(statusRead, "Read", "Прочитал", "O'qidim")                                                               \
    T(statusGoal, "Goal", "Цель", "Maqsad")                                                                    \
    T(statusAchieved, "Achieved", "Достиг", "Erishdim")                                                        \
    T(statusBirthday, "Birthday", "День рождения", "Tug'ilgan kun")                                            \
    T(statusImportant, "Special day", "Важная дата", "Muhim kun")                                              \
    T(nothingHere, "Nothing here yet", "Пока пусто", "Hozircha bo'sh")                                         \
    T(spentOnBooks, "Spent on books this year", "Потрачено на книги в этом году", "Bu yil kitobga sarflandi")  \
    T(readThisYear, "Read this year", "Прочитано в этом году", "Bu yil o'qildi")                               \
    T(overdue, "overdue", "просрочено", "muddati o'tdi")                                                       \
    T(today, "Today", "Сегодня", "Bugun")                                                                      \
    P(inDays, "in %n day", "in %n days", "через %n дн.", "через %n дн.", "через %n дн.", "%n kundan keyin")    \
    T(turns, "turns %1", "исполнится %1", "%1 yosh")                                                           \
    T(author, "Author", "Автор", "Muallif")                                                                    \
    T(remindYearly, "Remind every year", "Напоминать каждый год", "Har yili eslatsin")                         \
    T(price, "Price (optional)", "Цена (необязательно)", "Narxi (ixtiyoriy)")                                  \
    T(note, "Note", "Заметка", "Izoh")                                                                         \
    T(save, "Save", "Сохранить", "Saqlash")                                                                    \
    T(remove, "Delete", "Удалить", "O'chirish")                                                                \
    T(cancel, "Cancel", "Отмена", "Bekor qilish")                                                              \
    T(removeItemAsk, "This entry will be deleted.", "Запись будет удалена.", "Bu yozuv o'chiriladi.")          \
    T(pickDate, "Pick a date", "Выберите дату", "Sanani tanlang")                                              \
    T(notAboveLeft, "Can't be more than what's left", "Не больше остатка", "Qoldiqdan ko'p bo'lmasin")         \
    T(notBelowRepaid, "Can't be less than what's been repaid", "Не меньше уже возвращённого",                   \
      "Qaytarilgandan kam bo'lmasin")                                                                          \
    T(dueBeforeBorrowed, "Repay by can't be before the day it was borrowed",                                  \
      "Срок возврата не может быть раньше дня займа", "Qaytarish muddati qarz olingan kundan oldin bo'lmasin") \
    T(noBorrowings, "You don't owe anyone", "Вы никому не должны", "Olgan qarzingiz yo'q")                     \
    T(noBorrowingsHint, "If you borrow money from someone, record it here \u2014 we'll remind you when it's due.", \
      "Взяли в долг \u2014 запишите здесь, напомним о сроке возврата.",                                        \
      "Kimdandir qarz olsangiz, shu yerga yozing \u2014 qaytarish muddatini eslatamiz.")                       \
    T(iBorrowed, "I borrowed", "Взял в долг", "Qarz oldim")                                                    \
    T(iOwe, "I owe", "Я должен", "Men qarzdorman")                                                             \
    T(fullyRepaid, "Fully repaid", "Полностью возвращён", "To'liq qaytarildi")                                 \
    T(borrowed, "Borrowed", "Взято", "Olingan")                                                                \
    T(repaid, "Repaid", "Возвращено", "Qaytarildi")                                                            \
    T(left, "Left", "Осталось", "Qoldi")                                                                       \
    T(repayBy, "Repay by", "Вернуть до", "Qaytarish muddati")                                                  \
    T(noDueDate, "No due date", "Без срока", "Muddatsiz")                                                      \
    T(phone, "Phone (optional)", "Телефон (необязательно)", "Telefon (ixtiyoriy)")                             \
    T(iRepaid, "I repaid", "Вернул", "Qaytardim")                                                              \
    T(repayments, "Repayments", "Возвраты", "Qaytarishlar")                                                    \
    T(howMuchRepaid, "How much did you repay?", "Сколько вернули?", "Qancha qaytardingiz?")                    \
    T(removeRepaymentAsk, "This repayment will be deleted and the amount left will go up.",                    \
      "Возврат будет удалён, остаток увеличится.", "Bu qaytarish o'chiriladi va qoldiq oshadi.")               \
    T(removeBorrowingAsk, "This borrowing and its repayments will be deleted.",                                \
      "Долг и его возвраты будут удалены.", "Bu olgan qarz va uning qaytarishlari o'chiriladi.")               \
    T(editBorrowing, "Edit borrowing", "Изменить долг", "Olgan qarzni tahrirlash")                             \
    T(borrowedFrom, "Borrowed from", "У кого взяли", "Kimdan oldingiz")                                        \
    T(oneWeek, "1 week", "1 неделя", "1 hafta")                                                                \
    T(oneMonth, "1 month", "1 месяц", "1 oy")                                                                  \
    T(threeMonths, "3 months", "3 месяца", "3 oy")                                                             \
    T(savedWithoutPhoto, "The item was saved, but its photo was not: %1",                                      \
      "Запись сохранена, а её фото — нет: %1", "Yozuv saqlandi, lekin rasmi saqlanmadi: %1")          \
    T(cameBack, "A repayment of %1 was recorded on another computer; the borrowing is back",                   \
      "На другом компьютере записан возврат %1; долг восстановлен",                                            \
      "Boshqa kompyuterda %1 qaytarish yozilgan; qarz qayta tiklandi")                                         \
    T(gotIt, "Got it", "Понятно", "Tushunarli")                                                                \
    T(repaidMore, "Repaid %1 more than borrowed", "Возвращено на %1 больше, чем взято",                        \
      "Olinganidan %1 ko'p qaytarildi")

BORVIK_L10N_AREA(personal, BORVIK_TEXTS_PERSONAL)
