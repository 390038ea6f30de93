/*
 * Holds the user-facing sentence for each kind of failure in English, Russian and Uzbek, and
 * registers the list as one area. The entries run from general failures, such as connection,
 * timeout and server errors, through login and account refusals to rules about customers, debts
 * and amounts. No text has a placeholder, so each is shown as it stands and can't name the record
 * or value that failed. Near neighbours differ in the action refused: with a payment linked,
 * debtHasPayments answers a cancellation and debtAmountLocked a change of the amount. Wording that
 * fits one would mislead in the other.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the error model: what describeError shows for each kind of failure.
#define BORVIK_TEXTS_ERRORS(T, P)                                                                   \
    T(unexpected, "An unexpected error occurred.", "Непредвиденная ошибка.",                        \
      "Kutilmagan xatolik yuz berdi.")                                                              \
    T(network, "Couldn't connect to the internet. Check your connection.",                          \
      "Нет подключения к интернету. Проверьте связь.", "Internetga ulanib bo'lmadi. Aloqani tekshiring.") \
    T(timeout, "The server didn't respond. Try again later.", "Сервер не ответил. Попробуйте позже.", \
      "Server javob bermadi. Keyinroq urinib ko'ring.")                                             \
    T(unauthorized, "Your session has expired. Please log in again.", "Сессия истекла. Войдите заново.", \
      "Sessiya tugadi. Qaytadan kiring.")                                                           \
    T(ownerOnly, "Only the shop owner can do this.", "Это может сделать только владелец магазина.",    \
      "Buni faqat do'kon egasi qila oladi.")                                                        \
    T(accountInactive, "This account has been deactivated. Ask the shop owner to activate it.",      \
      "Этот аккаунт отключён. Попросите владельца магазина включить его.",                          \
      "Bu akkaunt o'chirib qo'yilgan. Do'kon egasidan uni faollashtirishni so'rang.")               \
    T(invalidCredentials, "Wrong phone number or password.", "Неверный номер телефона или пароль.",  \
      "Telefon raqam yoki parol noto'g'ri.")                                                        \
    T(phoneExists, "This phone number is already registered.", "Этот номер уже зарегистрирован.",   \
      "Bu telefon raqam allaqachon ro'yxatdan o'tgan.")                                             \
    T(tooManyRequests, "Too many attempts. Wait a minute and try again.",                           \
      "Слишком много попыток. Подождите минуту и попробуйте снова.",                                \
      "Juda ko'p urinish. Bir daqiqa kutib, qaytadan urining.")                                     \
    T(server, "A server error occurred.", "Ошибка на сервере.", "Serverda xatolik yuz berdi.")       \
    T(customerPhoneExists, "A customer with this phone number already exists.",                     \
      "Клиент с этим номером уже есть.", "Bu telefon raqamli mijoz allaqachon bor.")                \
    T(debtHasPayments, "A payment is linked to this debt \u2014 it can't be cancelled.",          \
      "К этому долгу привязан платёж \u2014 отменить нельзя.",                                      \
      "Bu qarzga to'lov biriktirilgan \u2014 bekor qilib bo'lmaydi.")                               \
    T(debtAmountLocked, "You can't change the amount of a debt that has payments linked to it.",  \
      "Нельзя изменить сумму долга, к которому привязан платёж.",                                   \
      "To'lov biriktirilgan qarzning summasini o'zgartirib bo'lmaydi.")                             \
    T(debtAlreadyCancelled, "This debt has already been cancelled.", "Долг уже отменён.",          \
      "Qarz allaqachon bekor qilingan.")                                                           \
    T(customerNotFound, "Customer not found.", "Клиент не найден.", "Mijoz topilmadi.")             \
    T(amountTooLarge, "The amount is too large to be recorded.",                                    \
      "Слишком большая сумма: её нельзя записать.",                                                 \
      "Summa juda katta: uni yozib bo'lmaydi.")                                                     \
    T(amountAboveLimit, "The amount or quantity is too large: an amount can be at most 10 000 000 000 000.", \
      "Слишком большая сумма или количество: сумма может быть не больше 10 000 000 000 000.",         \
      "Summa yoki miqdor juda katta: summa ko'pi bilan 10 000 000 000 000 bo'lishi mumkin.")         \
    T(badServiceAddress, "The server address must be an https address.",                             \
      "Адрес сервера должен начинаться с https.", "Server manzili https bilan boshlanishi kerak.")  \
    T(recordNotFound, "Not found: it was deleted, perhaps on another device.",                       \
      "Не найдено: запись удалена, возможно на другом устройстве.",                                  \
      "Topilmadi: u o'chirilgan, balki boshqa qurilmada.")

// The list is passed by its bare name: a function-like macro without parentheses after it isn't
// expanded, so the area macro receives the list itself and can apply it to macros of its own. In
// the list, each line but the last must end in a backslash, and a // comment inside it would
// swallow the entries after it, because lines are joined before comments are removed. Commas
// within the quoted texts don't split the arguments. The limit in amountAboveLimit, 10 000 000 000
// 000 or 10^13, is plain text typed in three languages, so a new limit means editing all three.
BORVIK_L10N_AREA(errors, BORVIK_TEXTS_ERRORS)
