#pragma once

#include "l10n/l10n_kind.h"

#include <QString>

#include <span>
#include <string_view>

namespace borvik {

// One visible text in the three languages, side by side. Area files under
// l10n/texts/ declare them with BORVIK_L10N_AREA; screens read them through
// the active catalogue:
// @code
//   label->setText(texts::shared::cancel());                // active language
//   line->setText(texts::auth::codeSent().arg(email));       // "%1" placeholders
//   QString ru = texts::shared::cancel.in(L10nKind::ru);
// @endcode
// Placeholders are Qt's %1..%9 so that QString::arg fills them and the same
// numbers must appear in all three languages (the catalogue test checks it).
// A count is never one of them: a sentence about a count is an L10nPlural.
struct L10nText {
    std::string_view en;
    std::string_view ru;
    std::string_view uz;

    // Inline so that code below the catalogue (validators, error texts, day
    // labels) can name its texts without linking the catalogue.
    QString in(L10nKind kind) const {
        const std::string_view s = kind == L10nKind::en ? en : kind == L10nKind::ru ? ru : uz;
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    // The text in the active language (AppL10n::of()).
    QString operator()() const;
};

// The grammatical number a count takes in a language.
enum class PluralForm { one, few, many, other };

// Which form `count` takes in `kind`. English: one for 1, other for the rest.
// Russian: one for 1, 21, 31... but not 11; few for 2-4, 22-24... but not
// 12-14; many for the rest (0, 5-20, 25-30, 111...). Uzbek keeps the noun
// singular after any number: always one. Only the size of the count matters,
// not its sign.
constexpr PluralForm pluralForm(L10nKind kind, qint64 count) {
    const quint64 n = count < 0 ? 0 - quint64(count) : quint64(count);
    switch (kind) {
    case L10nKind::uz: return PluralForm::one;
    case L10nKind::en: return n == 1 ? PluralForm::one : PluralForm::other;
    case L10nKind::ru: break;
    }
    const quint64 last = n % 10, lastTwo = n % 100;
    if (last == 1 && lastTwo != 11) return PluralForm::one;
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14)) return PluralForm::few;
    return PluralForm::many;
}

// A count as the screens show it: digits grouped by three with a space, as
// amounts are ("28 601").
inline QString groupedCount(qint64 count) {
    QString digits = QString::number(count < 0 ? -(count + 1) + 1ull : quint64(count));
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(' '));
    return count < 0 ? QLatin1Char('-') + digits : digits;
}

// A sentence about a count, with each form its language needs; `%n` stands
// for the count. Area files declare them beside their texts with P(...):
// @code
//   P(creditsClosed, "%n debt closed", "%n debts closed",
//     "Закрыто долгов: %n", "Закрыто долгов: %n", "Закрыто долгов: %n",
//     "%n ta qarz yopildi")
//   label->setText(texts::ledger::creditsClosed(closed));  // "1 debt closed"
//   QString ru = texts::ledger::creditsClosed.in(L10nKind::ru, 21);
// @endcode
// A form may carry %1..%9 too, filled afterwards with QString::arg. A sentence
// with two counts joins two such entries through a plain text ("%1, %2").
struct L10nPlural {
    std::string_view enOne, enOther;
    std::string_view ruOne, ruFew, ruMany;
    std::string_view uz;

    // The form `form` takes in `kind`, %n still in place.
    std::string_view form(L10nKind kind, PluralForm form) const {
        switch (kind) {
        case L10nKind::en: return form == PluralForm::one ? enOne : enOther;
        case L10nKind::ru: return form == PluralForm::one ? ruOne : form == PluralForm::few ? ruFew : ruMany;
        case L10nKind::uz: break;
        }
        return uz;
    }
    // The form `count` takes in `kind`, with %n replaced by the count.
    QString in(L10nKind kind, qint64 count) const {
        const std::string_view s = form(kind, pluralForm(kind, count));
        return QString::fromUtf8(s.data(), qsizetype(s.size())).replace(QStringLiteral("%n"), groupedCount(count));
    }
    // The same in the active language (AppL10n::of()).
    QString operator()(qint64 count) const;
};

// A named entry of an area, for the catalogue test and diagnostics: a plain
// text or a count sentence.
struct L10nEntry {
    std::string_view key;
    const L10nText* text = nullptr;
    const L10nPlural* plural = nullptr;
};

struct L10nArea {
    std::string_view name;
    std::span<const L10nEntry> entries;
};

}  // namespace borvik

/* Declares the texts of one area: a constant per key in namespace
   borvik::texts::<area>, and `area` listing them all. T declares a plain
   text, P a count sentence (L10nPlural: English one, other; Russian one, few,
   many; Uzbek). One file per area (l10n/texts/<area>_texts.h) keeps parallel
   work out of each other's way; a new area also adds its `area` to kAreas in
   tests/l10n/catalogue_test.cpp (that test fails while an area file is
   missing from the list).

     #define BORVIK_TEXTS_SHOP(T, P)                                      \
         T(title, "Shop", "Магазин", "Do'kon")                            \
         P(sales, "%n sale", "%n sales",                                  \
           "%n продажа", "%n продажи", "%n продаж", "%n ta savdo")
     BORVIK_L10N_AREA(shop, BORVIK_TEXTS_SHOP)
*/
#define BORVIK_L10N_DEFINE_TEXT_(key, en, ru, uz) \
    inline constexpr ::borvik::L10nText key{en, ru, uz};
#define BORVIK_L10N_DEFINE_PLURAL_(key, enOne, enOther, ruOne, ruFew, ruMany, uz) \
    inline constexpr ::borvik::L10nPlural key{enOne, enOther, ruOne, ruFew, ruMany, uz};
#define BORVIK_L10N_LIST_TEXT_(key, en, ru, uz) ::borvik::L10nEntry{#key, &key, nullptr},
#define BORVIK_L10N_LIST_PLURAL_(key, enOne, enOther, ruOne, ruFew, ruMany, uz) \
    ::borvik::L10nEntry{#key, nullptr, &key},
#define BORVIK_L10N_AREA(areaName, LIST)                                                   \
    namespace borvik::texts::areaName {                                                    \
    LIST(BORVIK_L10N_DEFINE_TEXT_, BORVIK_L10N_DEFINE_PLURAL_)                             \
    inline constexpr ::borvik::L10nEntry entries[] = {                                     \
        LIST(BORVIK_L10N_LIST_TEXT_, BORVIK_L10N_LIST_PLURAL_)};                           \
    inline constexpr ::borvik::L10nArea area{#areaName, entries};                          \
    }
