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
//   label->setText(texts::shared::cancel());           // active language
//   chip->setText(texts::shared::overdueDays().arg(n)); // "%1" placeholders
//   QString ru = texts::shared::cancel.in(L10nKind::ru);
// @endcode
// Placeholders are Qt's %1..%9 so that QString::arg fills them and the same
// numbers must appear in all three languages (the catalogue test checks it).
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

// A named text of an area, for the catalogue test and diagnostics.
struct L10nEntry {
    std::string_view key;
    const L10nText* text;
};

struct L10nArea {
    std::string_view name;
    std::span<const L10nEntry> entries;
};

}  // namespace borvik

/* Declares the texts of one area: a constant per key in namespace
   borvik::texts::<area>, and `area` listing them all. One file per area
   (l10n/texts/<area>_texts.h) keeps parallel work out of each other's way;
   a new area also adds its `area` to kAreas in tests/l10n/catalogue_test.cpp
   (that test fails while an area file is missing from the list).

     #define BORVIK_TEXTS_SHOP(T)                       \
         T(title, "Shop", "Магазин", "Do'kon")          \
         T(saved, "Saved", "Сохранено", "Saqlandi")
     BORVIK_L10N_AREA(shop, BORVIK_TEXTS_SHOP)
*/
#define BORVIK_L10N_DEFINE_TEXT_(key, en, ru, uz) \
    inline constexpr ::borvik::L10nText key{en, ru, uz};
#define BORVIK_L10N_LIST_TEXT_(key, en, ru, uz) ::borvik::L10nEntry{#key, &key},
#define BORVIK_L10N_AREA(areaName, LIST)                                          \
    namespace borvik::texts::areaName {                                           \
    LIST(BORVIK_L10N_DEFINE_TEXT_)                                                \
    inline constexpr ::borvik::L10nEntry entries[] = {LIST(BORVIK_L10N_LIST_TEXT_)}; \
    inline constexpr ::borvik::L10nArea area{#areaName, entries};                 \
    }
