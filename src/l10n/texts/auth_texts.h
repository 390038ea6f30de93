/*
 * Supplies the wording for signing in, registering, resetting a password, attaching an email and
 * explaining why a session ended. T entries carry one text for each of English, Russian and Uzbek,
 * while the P entry carries six forms because its wording depends on a count. The forms run
 * English singular and plural, then three Russian ones, then a single Uzbek one. Long messages are
 * split into neighbouring string literals, which the compiler joins with nothing between them, so
 * the space at the end of a piece is what separates the words. The finished list is passed to
 * BORVIK_L10N_AREA as the area auth.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the sign-in and registration pages and the email-code sheet.
#define BORVIK_TEXTS_AUTH(T, P)                                                                           \
    T(loginTitle, "Log in", "Вход", "Kirish")                                                             \
    T(loginSubtitle, "Enter your phone number and password", "Введите номер телефона и пароль",           \
      "Telefon raqamingiz va parolingizni kiriting")                                                      \
    T(phone, "Phone number", "Номер телефона", "Telefon raqam")                                           \
    T(password, "Password", "Пароль", "Parol")                                                            \
    T(hidePassword, "Hide password", "Скрыть пароль", "Parolni yashirish")                                \
    T(showPassword, "Show password", "Показать пароль", "Parolni ko'rsatish")                             \
    T(loginButton, "Log in", "Войти", "Kirish")                                                           \
    T(signInWithEmail, "Sign in with email", "Вход по email", "Email bilan kirish")                       \
    T(forgotPassword, "Forgot password?", "Забыли пароль?", "Parolni unutdingizmi?")                      \
    T(noAccount, "Don't have an account?", "Нет аккаунта?", "Hisobingiz yo'qmi?")                         \
    T(signUpLink, "Sign up", "Зарегистрироваться", "Ro'yxatdan o'tish")                                   \
    T(registerTitle, "Sign up", "Регистрация", "Ro'yxatdan o'tish")                                       \
    T(registerSubtitle, "Register your shop", "Зарегистрируйте свой магазин",                             \
      "Do'koningizni ro'yxatdan o'tkazing")                                                               \
    T(shopName, "Shop name", "Название магазина", "Do'kon nomi")                                          \
    T(fullName, "Full name", "Имя и фамилия", "Ism-familiya")                                             \
    T(haveAccount, "Already have an account?", "Уже есть аккаунт?", "Hisobingiz bormi?")                  \
    T(noKeyring,                                                                                          \
      "The system keyring is not available, so Borvik cannot keep your sign-in or a PIN. Install and "    \
      "start a keyring service (for example gnome-keyring) in your desktop session, then restart Borvik.", \
      "Системное хранилище ключей недоступно, поэтому Borvik не может сохранить вход и PIN-код. "         \
      "Установите и запустите службу хранилища ключей (например, gnome-keyring) в сеансе рабочего "       \
      "стола и перезапустите Borvik.",                                                                    \
      "Tizimning kalitlar ombori mavjud emas, shuning uchun Borvik kirishni va PIN-kodni saqlay olmaydi. " \
      "Ish stoli seansida kalitlar ombori xizmatini (masalan, gnome-keyring) o'rnating va ishga "         \
      "tushiring, so'ng Borvikni qayta oching.")                                                          \
    T(accessRemoved, "The owner has removed your access to this shop.",                                   \
      "Владелец магазина закрыл вам доступ.", "Do'kon egasi sizning kirishingizni o'chirdi.")             \
    P(unsentStayHere, "%n change was not sent; it stays on this device.",                                 \
      "%n changes were not sent; they stay on this device.",                                              \
      "%n изменение не отправлено; оно остаётся на этом устройстве.",                                     \
      "%n изменения не отправлены; они остаются на этом устройстве.",                                     \
      "%n изменений не отправлены; они остаются на этом устройстве.",                                     \
      "%n ta o'zgarish yuborilmadi; ular shu qurilmada qoladi.")                                          \
    T(unsentUncounted, "Changes not sent could not be counted; whatever was not sent stays on this device.", \
      "Не удалось сосчитать неотправленные изменения; всё неотправленное остаётся на этом устройстве.",   \
      "Yuborilmagan o'zgarishlarni sanab bo'lmadi; yuborilmaganlari shu qurilmada qoladi.")               \
    T(shopDeleted, "This shop has been deleted by its owner. Its data has been removed from this device.", \
      "Этот магазин удалён владельцем. Его данные удалены с этого устройства.",                            \
      "Bu do'konni egasi o'chirib yubordi. Uning ma'lumotlari shu qurilmadan o'chirildi.")                 \
    T(shopWasDeleted, "This shop has been deleted by its owner.", "Этот магазин удалён владельцем.",        \
      "Bu do'konni egasi o'chirib yubordi.")                                                              \
    T(accountWasDeleted, "This account has been deleted.", "Этот аккаунт удалён.",                        \
      "Bu akkaunt o'chirib yuborilgan.")                                                                  \
    T(passwordChangedSignedOut, "The password of this account was changed, so this device was signed out. "  \
      "Log in with the new password.",                                                                    \
      "Пароль этого аккаунта изменён, поэтому на этом устройстве выполнен выход. Войдите с новым паролем.", \
      "Bu akkauntning paroli o'zgartirildi, shuning uchun bu qurilmadan chiqildi. Yangi parol bilan kiring.") \
    T(signInReusedSignedOut, "This sign-in was used from another copy of it, so it was ended to be safe. "  \
      "Log in again.",                                                                                    \
      "Этот вход использовали с другой его копии, поэтому он завершён ради безопасности. Войдите снова.",   \
      "Bu kirish boshqa nusxasidan ishlatildi, shuning uchun xavfsizlik uchun yakunlandi. Qayta kiring.")  \
    T(logInLink, "Log in", "Войти", "Kirish")                                                             \
    T(resetTitle, "Reset password", "Восстановление пароля", "Parolni tiklash")                           \
    T(attachTitle, "Add email", "Добавить email", "Email qo'shish")                                       \
    T(email, "Email", "Email", "Email")                                                                   \
    T(invalidEmail, "Invalid email", "Неверный email", "Email noto'g'ri")                                 \
    T(codeSent, "We sent a code to %1. Check your spam folder too.",                                      \
      "Код отправлен на %1. Проверьте и папку «Спам».",                                                   \
      "Kod %1 manziliga yuborildi. Spam papkasini ham tekshiring.")                                       \
    T(code, "6-digit code from the email", "6-значный код из письма", "Emaildagi 6 xonali kod")           \
    T(wrongCode, "The code is wrong or expired", "Код неверный или устарел",                              \
      "Kod noto'g'ri yoki muddati o'tgan")                                                                \
    T(newPassword, "New password", "Новый пароль", "Yangi parol")                                         \
    T(sendCode, "Send code", "Отправить код", "Kod yuborish")                                             \
    T(confirm, "Confirm", "Подтвердить", "Tasdiqlash")                                                    \
    T(changeEmail, "Change email / send again", "Изменить email / отправить снова",                       \
      "Emailni o'zgartirish / qayta yuborish")                                                            \
    T(emailDisabled, "Email isn't switched on yet. Sign in with phone and password.",                     \
      "Email-сервис ещё не включён. Войдите по телефону и паролю.",                                       \
      "Email xizmati hali yoqilmagan. Telefon va parol bilan kiring.")                                    \
    T(emailTaken, "This email belongs to another account", "Этот email привязан к другому аккаунту",      \
      "Bu email boshqa akkauntga ulangan")                                                                \
    T(passwordReset, "Password updated. Sign in with the new one.",                                       \
      "Пароль обновлён. Войдите с новым паролем.", "Parol yangilandi. Yangi parol bilan kiring.")         \
    T(emailAttached, "Email added", "Email привязан", "Email ulandi")

// The Russian forms of unsentStayHere follow the number's ending: 1 or 21 "изменение", 2 to 4
// "изменения", 5 to 20 "изменений". unsentUncounted says the same without a number, for when the
// count could not be obtained. shopDeleted also states that the data has been removed from this
// device, so it is true only after that removal; shopWasDeleted makes no such claim. The %1 in
// codeSent marks where the email address goes and has to stay in each language. Titles and buttons
// that match in English still need separate entries: loginTitle is the noun "Вход", loginButton
// the verb "Войти".
BORVIK_L10N_AREA(auth, BORVIK_TEXTS_AUTH)
