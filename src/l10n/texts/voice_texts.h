/*
 * Holds the wording for entering records by speech: microphone states, the recognised phrase, the
 * kind of record it was taken for, and the hints shown when the customer or the meaning is
 * unclear. It is a macro list whose rows give a name and then English, Russian and Uzbek text,
 * with the quoted name or the due date put in through %1. Typing is offered as the way in when the
 * device has no voice input, so the texts speak of a phrase whether it was spoken or written. The
 * final line turns the list into the area voice.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of voice entry: the listening sheet and the flow into the forms.
#define BORVIK_TEXTS_VOICE(T, P)                                                                              \
    T(byVoice, "By voice", "Голосом", "Ovoz bilan")                                                           \
    T(typePhrase, "Type a phrase", "Написать фразу", "Gapni yozish")                                          \
    T(newCustomerNamed, "New customer \"%1\"", "Новый клиент «%1»", "Yangi mijoz \"%1\"")                    \
    T(preparing, "Getting the microphone ready...", "Готовлю микрофон...", "Mikrofon tayyorlanmoqda...")      \
    T(listening, "Listening... go ahead", "Слушаю... говорите", "Eshityapman... gapiring")                   \
    T(tapToSpeak, "Tap the microphone to speak", "Нажмите на микрофон, чтобы говорить",                       \
      "Gapirish uchun mikrofonni bosing")                                                                     \
    T(unavailable, "Voice input isn't available on this device — type the phrase below.",                     \
      "На этом устройстве нет голосового ввода — напишите фразу ниже.",                                       \
      "Bu qurilmada ovozli kiritish yo'q — gapni pastga yozing.")                                             \
    T(heard, "What I heard", "Распознанная фраза", "Eshitilgan gap")                                          \
    T(intentDebt, "Debt", "Долг", "Qarz")                                                                     \
    T(intentPayment, "Payment", "Оплата", "To'lov")                                                           \
    T(intentCustomer, "New customer", "Новый клиент", "Yangi mijoz")                                          \
    T(continueAction, "Continue", "Продолжить", "Davom etish")                                                \
    T(pickCustomer, "\"%1\": pick the customer", "«%1»: выберите клиента", "\"%1\": mijozni tanlang")           \
    T(dueOn, "due %1", "срок %1", "muddati %1")                                                               \
    T(notUnderstood, "I didn't get that. Try saying a name and an amount.", "Не понял. Назовите имя и сумму.", \
      "Tushunmadim. Ism va summani aytib ko'ring.")                                                           \
    T(severalMatch, "\"%1\" — several customers match, pick one from the list",                               \
      "«%1» — подходят несколько клиентов, выберите из списка",                                               \
      "\"%1\" — bir nechta mos mijoz bor, ro'yxatdan tanlang")                                                \
    T(notFound, "No customer named \"%1\" — pick one from the list", "Клиент «%1» не найден — выберите из списка", \
      "\"%1\" degan mijoz topilmadi — ro'yxatdan tanlang")                                                    \
    T(examples,                                                                                               \
      "Phrases are read in Uzbek or Russian, for example: \"Zarvonga besh yuz ming qarz berdim, muddati bir oy\" or "     \
      "\"Толвек заплатил двести тысяч\"",                                                                       \
      "Фразы понимаются на узбекском или русском, например: «Зарвону пятьсот тысяч в долг, срок месяц» или "         \
      "«Tolvek ikki yuz ming to'ladi»",                                                                       \
      "Gaplar o'zbek yoki rus tilida tushuniladi, masalan: \"Zarvonga besh yuz ming qarz berdim, muddati bir oy\" yoki "    \
      "\"Толвек заплатил двести тысяч\"")

// The row examples splits each language's text into two adjacent literals, which the compiler
// joins into one string. There must be no comma between the halves, since a comma would make them
// separate arguments and shift the languages; the space before the closing quote of the first half
// keeps the words apart after joining. Each language shows one Uzbek and one Russian phrase,
// because phrases are understood in those two languages whatever the interface language is. The
// name dueOn also exists in the sync list with the same wording, so a change to one usually
// belongs in the other.
BORVIK_L10N_AREA(voice, BORVIK_TEXTS_VOICE)
