/*
 * Provides the three introduction pages and their buttons in English, Russian and Uzbek. Each page
 * is a pair of rows, a short title and a longer body, tied together only by the page number in
 * their keys. The rows are T calls inside a list macro, and the final line passes that list to
 * BORVIK_L10N_AREA as the area onboarding. Bodies are too long for one source line, so a single
 * text is split into adjacent string literals that the compiler joins; commas between literals,
 * not line ends, separate the languages.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the first-run introduction.
#define BORVIK_TEXTS_ONBOARDING(T, P)                                                             \
    T(page1Title, "Your debt book, now on your computer", "Тетрадь долгов теперь в компьютере",        \
      "Qarz daftaringiz endi kompyuteringizda")                                                          \
    T(page1Body,                                                                                  \
      "Customer, debt, payment — recorded in three clicks. You always see who owes how much, "    \
      "and search takes a second.",                                                               \
      "Клиент, долг, оплата — в три клика. Кто сколько должен — всегда перед глазами, поиск за "  \
      "секунду.",                                                                                 \
      "Mijoz, qarz, to'lov — uch bosishda yoziladi. Kim qancha qarz ekani doim ko'z oldingizda, " \
      "qidirish bir soniya.")                                                                     \
    T(page2Title, "Works fully without internet", "Полностью работает без интернета",             \
      "Internetsiz ham to'liq ishlaydi")                                                          \
    T(page2Body,                                                                                  \
      "Record entries in a basement or out in the village — everything is saved on your computer "   \
      "and sent to the server automatically once you're back online.",                           \
      "Пишите хоть в подвале — всё хранится в компьютере, а при появлении сети само уходит на "     \
      "сервер.",                                                                                  \
      "Podvalda ham, qishloqda ham yozasiz — hammasi kompyuteringizda saqlanadi, internet kelganda o'zi " \
      "serverga jo'natadi.")                                                                      \
    T(page3Title, "Nothing gets forgotten", "Ничего не забудется", "Hech narsa unutilmaydi")      \
    T(page3Body,                                                                                  \
      "Reminds you when payments are due, writes a ready-made message to the customer, and at "   \
      "month end prepares a report and a reconciliation statement to sign.",                      \
      "Напомнит о сроке, подготовит сообщение клиенту, а в конце месяца — отчёт и акт сверки под " \
      "подпись.",                                                                                 \
      "Muddati kelganda eslatadi, mijozga tayyor xabar yozib beradi, oy oxirida hisobot va "      \
      "imzolanadigan akt-sverka tayyor.")                                                         \
    T(skip, "Skip", "Пропустить", "O'tkazib yuborish")                                            \
    T(next, "Next", "Далее", "Keyingisi")                                                         \
    T(getStarted, "Get started", "Начать", "Boshlash")                                            \
    T(haveAccount, "I have an account", "У меня есть аккаунт", "Akkauntim bor")

// Watch the commas when rewrapping a body. page1Body has six literals but only three texts: two
// literals per language, with a comma after each pair. A comma inside quotes does not split
// arguments, but an extra one between the halves of a text would give T too many, and a missing
// one would fuse two languages and give it too few. Joining adds no space, so each first half ends
// with its own: "how much, " plus "and search takes a second." The bodies also state behaviour,
// such as working offline and month-end reports, so a change there means rewording all three
// languages.
BORVIK_L10N_AREA(onboarding, BORVIK_TEXTS_ONBOARDING)
