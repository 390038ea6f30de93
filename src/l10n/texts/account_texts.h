/*
 * Holds the wording for deleting an account and for checking for updates as one macro list, which
 * BORVIK_L10N_AREA turns into constants in borvik::texts::account. T takes a key and the English,
 * Russian and Uzbek text; P takes two English forms, three Russian ones and one Uzbek. The order
 * of the arguments alone decides the language, so swapped strings still compile. Callers fill %1
 * with QString::arg, while %n is filled by L10nPlural from the count. The 30 days in
 * ownerExplanation are plain text, so changing them means editing all three languages.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of account deletion and the update banner.
#define BORVIK_TEXTS_ACCOUNT(T, P)                                                                                \
    T(deleteAccount, "Delete account", "Удалить аккаунт", "Akkauntni o'chirish")                                  \
    T(deleteSubtitle, "Your account and its data will be deleted", "Аккаунт и связанные с ним данные будут удалены", \
      "Akkaunt va unga tegishli ma'lumotlar o'chiriladi")                                                         \
    T(ownerExplanation,                                                                                           \
      "You are the shop owner. Deleting your account deletes the ENTIRE shop: customers, debts, payments, cash book and all sellers' access. The data disappears from all devices right away and is permanently deleted from the server after 30 days.\n\nIf needed, export to Excel or make a backup first. Enter your password to confirm.", \
      "Вы владелец магазина. Вместе с аккаунтом удаляется ВЕСЬ магазин: клиенты, долги, оплаты, касса и доступ всех продавцов. Данные сразу исчезнут со всех устройств и через 30 дней будут полностью удалены с сервера.\n\nПри необходимости сначала выгрузите их в Excel или сделайте резервную копию. Для подтверждения введите пароль.", \
      "Siz do'kon egasisiz. Akkaunt bilan birga BUTUN do'kon o'chiriladi: mijozlar, qarzlar, to'lovlar, kassa va barcha sotuvchilarning kirishi. Ma'lumot darhol hamma qurilmadan yo'qoladi va 30 kundan keyin serverdan butunlay o'chiriladi.\n\nKerak bo'lsa, avval Excel'ga yoki zaxira nusxaga oling. Tasdiqlash uchun parolingizni kiriting.") \
    T(sellerExplanation,                                                                                          \
      "Only your account will be deleted. The shop and the entries you made stay with the owner. Enter your password to confirm.", \
      "Удаляется только ваш аккаунт. Магазин и ваши записи остаются у владельца. Для подтверждения введите пароль.", \
      "Faqat sizning akkauntingiz o'chiriladi. Do'kon va siz yozgan yozuvlar egasida qoladi. Tasdiqlash uchun parolingizni kiriting.") \
    T(password, "Password", "Пароль", "Parol")                                                                    \
    T(cancel, "Cancel", "Отмена", "Bekor qilish")                                                                 \
    T(remove, "Delete", "Удалить", "O'chirish")                                                                   \
    T(deleted, "Account deleted. Data will be permanently removed from the server after %1.",                    \
      "Аккаунт удалён. Данные будут полностью удалены с сервера после %1.",                                       \
      "Akkaunt o'chirildi. Ma'lumotlar %1 dan keyin serverdan butunlay yo'qoladi.")                               \
    T(deletedWipeFailed,                                                                                          \
      "Account deleted, but the data on this device couldn't be erased. Data will be permanently removed from the server after %1.", \
      "Аккаунт удалён, но данные на этом устройстве стереть не удалось. С сервера они будут полностью удалены после %1.", \
      "Akkaunt o'chirildi, lekin bu qurilmadagi ma'lumotlarni o'chirib bo'lmadi. Ma'lumotlar %1 dan keyin serverdan butunlay yo'qoladi.") \
    P(unsentBeforeDeletion, "%n entry hasn't been sent yet and will be lost. Delete the account anyway?",        \
      "%n entries haven't been sent yet and will be lost. Delete the account anyway?",                           \
      "%n запись ещё не отправлена и пропадёт. Всё равно удалить аккаунт?",                                      \
      "%n записи ещё не отправлены и пропадут. Всё равно удалить аккаунт?",                                      \
      "%n записей ещё не отправлены и пропадут. Всё равно удалить аккаунт?",                                     \
      "%n ta yozuv hali yuborilmagan va yo'qoladi. Baribir akkauntni o'chirasizmi?")                              \
    T(unsentUncountedBeforeDeletion,                                                                              \
      "Changes not yet sent could not be counted; any there are will be lost. Delete the account anyway?",         \
      "Не удалось сосчитать неотправленные изменения; если они есть, они пропадут. Всё равно удалить аккаунт?",    \
      "Yuborilmagan o'zgarishlarni sanab bo'lmadi; agar bor bo'lsa, ular yo'qoladi. Baribir akkauntni o'chirasizmi?") \
    T(updateAvailable, "Update available: v%1", "Доступно обновление: v%1", "Yangilanish bor: v%1")               \
    T(checkForUpdates, "Check for updates", "Проверить обновления", "Yangilanishni tekshirish")                 \
    T(checkingForUpdates, "Checking for updates…", "Проверяем обновления…", "Yangilanish tekshirilmoqda…")       \
    T(upToDate, "You have the latest version.", "У вас последняя версия.", "Sizda eng so'nggi versiya.")         \
    T(updateCheckFailed, "Couldn't check for updates. Check the connection and try again.",                     \
      "Не удалось проверить обновления. Проверьте подключение и попробуйте ещё раз.",                            \
      "Yangilanishni tekshirib bo'lmadi. Internetni tekshirib, qayta urinib ko'ring.")                          \
    T(noUpdatePublished, "No update has been published yet.", "Обновлений пока не опубликовано.",               \
      "Hozircha yangilanish chiqarilmagan.")                                                                      \
    T(updateLinkRefused,                                                                                          \
      "Version %1 is published, but its download link is not a secure (https) address, so it is not offered.",     \
      "Опубликована версия %1, но её ссылка для скачивания не защищена (не https), поэтому она не предлагается.",    \
      "%1 versiyasi chiqarilgan, lekin uni yuklab olish havolasi xavfsiz (https) emas, shuning uchun taklif qilinmaydi.") \
    T(tapToDownload, "Tap to download", "Нажмите, чтобы скачать", "Yuklab olish uchun bosing")

// Expands the list twice, first into constants and then into the entries table, so a new line in
// the list is both declared and listed. Keys become C++ identifiers: they must be unique, must not
// be keywords, and cannot be `entries` or `area`, which the macro defines itself. As a worked
// case, unsentBeforeDeletion with 21 takes the first Russian form (last digit 1, last two not 11),
// with 3 the second and with 11 the third; English uses its second form for all three counts.
// Inside the list, a line comment would swallow the continued lines after it.
BORVIK_L10N_AREA(account, BORVIK_TEXTS_ACCOUNT)
