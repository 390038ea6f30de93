/*
 * Covers the wording for adding sellers, changing their passwords, switching their access on and
 * off, and linking a shop or a customer to the Telegram bot. It is one macro list of fixed texts,
 * each with English, Russian and Uzbek in that order, passed to the area macro under the name
 * staff. What changes at run time enters through the numbered marks %1 and %2, which a translation
 * may move within the sentence but must keep. roleNote and soloMessage both tell the owner what a
 * seller may not do, so a change in seller rights affects the two of them, in all three languages.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the staff page, its sheets and the Telegram link.
#define BORVIK_TEXTS_STAFF(T, P)                                                                                  \
    T(title, "Staff", "Сотрудники", "Xodimlar")                                                                   \
    T(newMember, "New staff member", "Новый сотрудник", "Yangi xodim")                                           \
    T(roleNote, "Seller: adds customers, records debts, accepts payments. Deleting, cancelling and the cash book — only you.", \
      "Продавец: добавляет клиентов, записывает долги, принимает оплаты. Удаление, отмена и касса — только вы.",  \
      "Sotuvchi: mijoz qo'shadi, qarz yozadi, to'lov qabul qiladi. O'chirish, bekor qilish va kassa — faqat sizda.") \
    T(soloTitle, "You're working solo for now", "Пока вы работаете один", "Hozircha yolg'iz ishlayapsiz")         \
    T(soloMessage, "Add a seller and they'll log in with their own phone and password. Sellers can't delete anything and can't see the cash book.", \
      "Добавьте продавца — он войдёт со своим телефоном и паролем. Продавцы ничего не удаляют и не видят кассу.", \
      "Sotuvchi qo'shing — u o'z telefoni va paroli bilan kiradi. Sotuvchilar hech narsani o'chira olmaydi va kassani ko'rmaydi.") \
    T(error, "Error", "Ошибка", "Xatolik")                                                                        \
    T(retry, "Retry", "Повторить", "Qayta urinish")                                                               \
    T(you, "You", "Вы", "Siz")                                                                                    \
    T(owner, "Owner", "Владелец", "Egasi")                                                                        \
    T(seller, "Seller", "Продавец", "Sotuvchi")                                                                   \
    T(inactive, "Inactive", "Неактивен", "Faol emas")                                                             \
    T(changePassword, "Change password", "Сменить пароль", "Parolni o'zgartirish")                                \
    T(deactivate, "Deactivate", "Отключить", "O'chirib qo'yish")                                                  \
    T(activate, "Activate", "Включить", "Faollashtirish")                                                         \
    T(deactivateQuestion, "%1 will no longer be able to log in. Their entries will stay in place.",              \
      "%1 больше не сможет войти. Его записи останутся на месте.",                                              \
      "%1 endi kira olmaydi. Uning yozuvlari joyida qoladi.")                                                     \
    T(activated, "Activated", "Включён", "Faollashtirildi")                                                       \
    T(deactivated, "Deactivated — access is blocked from their next request",                                    \
      "Отключён — доступ закрыт с его следующего запроса", "O'chirildi — keyingi so'rovidan kirish yopiladi")    \
    T(fullName, "Full name", "Имя и фамилия", "Ism-familiya")                                                     \
    T(phone, "Phone number", "Номер телефона", "Telefon raqami")                                                  \
    T(password, "Password", "Пароль", "Parol")                                                                    \
    T(newPassword, "New password", "Новый пароль", "Yangi parol")                                                 \
    T(showPassword, "Show password", "Показать пароль", "Parolni ko'rsatish")                                     \
    T(hidePassword, "Hide password", "Скрыть пароль", "Parolni yashirish")                                        \
    T(save, "Save", "Сохранить", "Saqlash")                                                                       \
    T(memberAdded, "Staff member added. Tell them the password yourself.",                                        \
      "Сотрудник добавлен. Сообщите ему пароль сами.", "Xodim qo'shildi. Parolni unga o'zingiz ayting.")         \
    T(passwordChanged, "Password changed. Old sessions have been signed out.",                                    \
      "Пароль изменён. Старые сеансы завершены.", "Parol o'zgartirildi. Eski seanslar yopildi.")                 \
    T(telegramShop, "Connect the Telegram bot", "Подключить Telegram-бот", "Telegram botga ulash")                \
    T(telegramCustomer, "Connect customer to Telegram", "Подключить клиента к Telegram", "Mijozni Telegramga ulash") \
    T(telegramShopNote, "Record debts and payments with a simple message (\"Zarvon 500K debt\") and get a summary every morning.", \
      "Записывайте долги и оплаты обычным сообщением («Зарвону 500 тысяч в долг»), каждое утро — сводка.",        \
      "Bot orqali qarz va to'lovni oddiy xabar bilan yozasiz (\"Zarvonga 500 ming qarz\"), har kuni ertalab holat keladi.") \
    T(telegramCustomerNote, "Send the link to your customer. Once they open it, they'll see their debt in the bot and get reminders.", \
      "Отправьте ссылку клиенту. Открыв её, он увидит свой долг в боте и будет получать напоминания.",            \
      "Havolani mijozga yuboring. U ochgach, botda o'z qarzini ko'radi va eslatmalar oladi.")                    \
    T(telegramHint, "Or message @%1: /start %2. The code is valid for 15 minutes.",                              \
      "Или напишите @%1: /start %2. Код действует 15 минут.", "Yoki @%1 ga yozing: /start %2. Kod 15 daqiqa amal qiladi.") \
    T(bot, "bot", "bot", "bot")                                                                                   \
    T(noBotConfigured, "This shop's service has no Telegram bot configured, so the code cannot be used yet.",     \
      "На сервере магазина не настроен Telegram-бот, поэтому код пока нельзя использовать.",                      \
      "Do'kon serverida Telegram bot sozlanmagan, shuning uchun kodni hozircha ishlatib bo'lmaydi.")             \
    T(copyLink, "Copy link", "Скопировать ссылку", "Havolani nusxalash")                                          \
    T(openBot, "Open bot", "Открыть бота", "Botni ochish")                                                        \
    T(close, "Close", "Закрыть", "Yopish")                                                                        \
    T(linkCopied, "Link copied", "Ссылка скопирована", "Havola nusxalandi")                                       \
    T(telegramTileNote, "Record debts by message, daily report", "Долги сообщением, ежедневная сводка",           \
      "Qarzni xabar bilan yozish, kunlik hisobot")

// In telegramHint %1 is the bot's name, after the @, and %2 the code sent with /start; swapping
// them would give the user a command that cannot work. The 15 minutes are written into the text,
// not filled in, so a different code lifetime means editing three strings. Quotes inside
// telegramShopNote are escaped in English and Uzbek because a bare one would end the literal,
// while the Russian guillemets need no escape. The deactivated text promises a block from the
// member's next request, and passwordChanged that old sessions are signed out, so both depend on
// the service behaving that way.
BORVIK_L10N_AREA(staff, BORVIK_TEXTS_STAFF)
