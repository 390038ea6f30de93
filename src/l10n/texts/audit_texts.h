/*
 * Holds the wording of the activity log in three languages as one macro list, BORVIK_TEXTS_AUDIT,
 * which produces no code until it is expanded. Each T entry gives a name and then its English,
 * Russian and Uzbek text, in that order. The entries call macros that the list receives as its
 * parameters, so whoever expands it decides what an entry turns into. The last line hands the list
 * to BORVIK_L10N_AREA under the area name audit. P is accepted as well, although each entry here
 * is a T, which keeps the parameters the same as in lists that hold counted texts.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the activity log: kinds, actions, field labels and the screen.
#define BORVIK_TEXTS_AUDIT(T, P)                                                                              \
    T(customer, "Customer", "Клиент", "Mijoz")                                                                \
    T(debt, "Credit", "Долг", "Nasiya")                                                                        \
    T(debtLoan, "Loan", "Долг", "Qarz")                                                                       \
    T(debtAnyKind, "Debt", "Долг", "Qarzdorlik")                                                              \
    T(payment, "Payment", "Оплата", "To'lov")                                                                 \
    T(cash, "Cash book", "Касса", "Kassa")                                                                    \
    T(other, "Other", "Другое", "Boshqa")                                                                     \
    T(created, "created", "создано", "yaratildi")                                                             \
    T(changed, "changed", "изменено", "o'zgartirildi")                                                        \
    T(deleted, "deleted", "удалено", "o'chirildi")                                                            \
    T(restored, "restored", "восстановлено", "tiklandi")                                                      \
    T(createdMasculine, "created", "создан", "yaratildi")                                                     \
    T(changedMasculine, "changed", "изменён", "o'zgartirildi")                                                \
    T(deletedMasculine, "deleted", "удалён", "o'chirildi")                                                    \
    T(restoredMasculine, "restored", "восстановлен", "tiklandi")                                              \
    T(createdFeminine, "created", "создана", "yaratildi")                                                     \
    T(changedFeminine, "changed", "изменена", "o'zgartirildi")                                                \
    T(deletedFeminine, "deleted", "удалена", "o'chirildi")                                                    \
    T(restoredFeminine, "restored", "восстановлена", "tiklandi")                                              \
    T(cancelledMasculine, "cancelled", "отменён", "bekor qilindi")                                            \
    T(fieldKind, "Type", "Вид", "Turi")                                                                       \
    T(fieldInstallments, "Instalments", "Платежей по графику", "Grafikdagi to'lovlar")                        \
    T(fieldInstallmentDate, "Instalment date", "Дата платежа по графику", "Grafik bo'yicha to'lov sanasi")    \
    T(fieldName, "Name", "Имя", "Ism")                                                                        \
    T(fieldPhone, "Phone", "Телефон", "Telefon")                                                              \
    T(fieldAddress, "Address", "Адрес", "Manzil")                                                             \
    T(fieldAmount, "Amount (so'm)", "Сумма (сум)", "Summa (so'm)")                                            \
    T(fieldRemaining, "Remaining (so'm)", "Остаток (сум)", "Qoldiq (so'm)")                                   \
    T(fieldStatus, "Status", "Статус", "Holat")                                                               \
    T(fieldDueDate, "Due date", "Срок", "Muddat")                                                             \
    T(fieldDate, "Date", "Дата", "Sana")                                                                      \
    T(fieldDescription, "Description", "Описание", "Tavsif")                                                  \
    T(fieldNote, "Note", "Примечание", "Izoh")                                                                \
    T(fieldMethod, "Method", "Способ", "Usul")                                                                \
    T(fieldCreditLimit, "Credit limit", "Кредитный лимит", "Kredit limiti")                                   \
    T(fieldTags, "Tags", "Теги", "Teglar")                                                                    \
    T(fieldArchived, "Archived", "В архиве", "Arxivda")                                                       \
    T(title, "Activity log", "Журнал действий", "Amallar jurnali")                                            \
    T(all, "All", "Все", "Hammasi")                                                                           \
    T(days7, "7 days", "7 дней", "7 kun")                                                                     \
    T(days30, "30 days", "30 дней", "30 kun")                                                                 \
    T(allTime, "All time", "Вся история", "Butun tarix")                                                      \
    T(emptyTitle, "The log is empty for now", "Журнал пока пуст", "Jurnal hozircha bo'sh")                    \
    T(emptyMessage, "Every important action — who, when, what — is recorded here.",                         \
      "Каждое важное действие — кто, когда, что — записывается сюда.",                                        \
      "Har bir muhim amal — kim, qachon, nima — shu yerga yoziladi.")                                         \
    T(anotherDevice, "Another device", "Другое устройство", "Boshqa qurilma")                                 \
    T(syncNote, "Sync: the server copy took priority", "Sync: версия сервера взяла верх",                    \
      "Sync: serverdagi nusxa ustun keldi")                                                                   \
    T(before, "Before", "Было", "Oldin")                                                                      \
    T(after, "After", "Стало", "Keyin")                                                                       \
    T(yes, "Yes", "Да", "Ha")                                                                                 \
    T(no, "No", "Нет", "Yo'q")                                                                                \
    T(methodCash, "Cash", "Наличные", "Naqd")                                                                 \
    T(methodCard, "Card", "Карта", "Karta")                                                                   \
    T(methodTransfer, "Transfer", "Перевод", "O'tkazma")                                                      \
    T(methodOther, "Other", "Другое", "Boshqa")

// The action words exist in three genders for the sake of Russian: English and Uzbek repeat one
// word in all three. The plain names are neuter, so "Другое" goes with created ("создано"), "Долг"
// with createdMasculine ("создан") and "Оплата" with createdFeminine ("создана"). If the Russian
// noun of a kind is replaced by one of another gender, the form chosen for it has to change too.
// Entries that look alike in one language are not duplicates: debt and debtLoan are both "Долг" in
// Russian but "Credit" and "Loan" in English. The amount labels name so'm as their unit, so the
// figures beside them must be in so'm.
BORVIK_L10N_AREA(audit, BORVIK_TEXTS_AUDIT)
