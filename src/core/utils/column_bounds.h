#pragma once

#include <QStringView>
#include <QtGlobal>

#include <string_view>

namespace borvik::bounds {

// The bounds of the synced tables' whole-number columns, one for the app and
// the service: the app refuses to store what the service would refuse to
// take, so a change never waits in the outbox for ever on a value the app
// could have turned down when it was typed. The bounds of text columns are
// their lengths in the tables' column lists (data/local/tables.h), which
// both read as well.

// Money, in minor units: 0 up to 10^15 (ten trillion so'm).
inline constexpr qint64 kMaxAmount = 1'000'000'000'000'000;
// A goods line's quantity, in thousandths: 0 up to just under 10^12 units.
inline constexpr qint64 kMaxQtyMilli = 999'999'999'999'999;
// Any other whole number a device sends (sort orders): within ±10^9.
inline constexpr qint64 kMaxWhole = 1'000'000'000;

// Free text a person writes (a note, a credit's description): in UTF-16 code
// units, as the forms count. A device pulls every row of its shop, so one
// note of megabytes would cost every device of the shop its time.
inline constexpr int kMaxNoteLength = 2000;
// A customer's tags, as the JSON list text the app keeps them in.
inline constexpr int kMaxTagsLength = 2000;

// Whether a text holds a control character other than tab, line feed and
// carriage return. No column holds one: a NUL would cut the text short on a
// server's database (its client passes texts as C strings), and the others
// are nothing a person writes.
inline bool hasControlCharacters(std::string_view utf8) {
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    }
    return false;
}
inline bool hasControlCharacters(QStringView text) {
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return true;
    }
    return false;
}

// What a whole-number column holds, said once where its table is described
// (data/local/tables.h): the app's checks and the service's bounds read it
// there, never from the column's name.
enum class IntegerKind {
    // An amount in minor units: 0 up to kMaxAmount.
    money,
    // A wallet's balance in minor units, which may be below zero: within
    // ±kMaxAmount.
    balance,
    // A goods line's quantity in thousandths: 0 up to kMaxQtyMilli.
    quantity,
    // Any other number a device sends (a sort order, a day of the month):
    // within ±kMaxWhole.
    whole,
    // A device's or the service's own bookkeeping (a row's version, a debt's
    // derived number and remaining amount, the outbox's counters): never
    // taken from a device as it is, so never bounded.
    bookkeeping,
};

constexpr bool inBounds(IntegerKind kind, qint64 value) {
    switch (kind) {
    case IntegerKind::money: return value >= 0 && value <= kMaxAmount;
    case IntegerKind::balance: return value >= -kMaxAmount && value <= kMaxAmount;
    case IntegerKind::quantity: return value >= 0 && value <= kMaxQtyMilli;
    case IntegerKind::whole: return value >= -kMaxWhole && value <= kMaxWhole;
    case IntegerKind::bookkeeping: return true;
    }
    return false;
}

// Whether a value of the kind may not be below zero.
constexpr bool isNonNegative(IntegerKind kind) {
    return kind == IntegerKind::money || kind == IntegerKind::quantity;
}

}  // namespace borvik::bounds
