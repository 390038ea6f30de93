#pragma once

#include "domain/entities/ledger_enums.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace borvik {

enum class VoiceIntent { debt, payment, customer };

/**
 * What one spoken or typed phrase asks for, in Uzbek (Latin script) or
 * Russian. Counts that would not fit, or a due date past the date pickers'
 * last day, are left empty rather than wrapped: the phrase comes from a
 * microphone or a keyboard, never from a trusted source.
 *
 * @code
 *   const auto command = parseVoiceCommand(u"Alisherga 50 ming qarz, 2 haftaga"_s);
 *   // intent debt, name "alisher", amount 5 000 000 tiyin, dueInDays 14
 * @endcode
 */
struct VoiceCommand {
    std::optional<QString> phone;  // digits, a new customer's only
    VoiceIntent intent = VoiceIntent::debt;
    std::optional<QString> name;  // normalised, lower case
    std::optional<qint64> amount;  // tiyin
    std::optional<int> dueInDays;
    std::optional<int> dueInMonths;
    DebtKind kind = DebtKind::qarz;

    // The name with each word's first letter upper-cased.
    std::optional<QString> displayName() const;
    // From the local date of `now`; none without a period, and none past 31
    // December of now's year + 5, the last day the due-date picker offers.
    std::optional<QDate> dueDate(const QDateTime& now) const;

    bool operator==(const VoiceCommand&) const = default;
};

// Lower case, no apostrophes, digit groups joined ("500 000" -> "500000"),
// only letters, digits and decimal separators kept, single spaces.
QString normaliseSpeech(const QString& text);

// Number words and literals added up ("besh yuz ming" = 500000, "bir yarim
// million" = 1500000); none when no token is a number. The value may be
// infinite for an absurd literal: callers bound it.
std::optional<double> parseNumberWords(const QStringList& tokens);

// None when the phrase gives neither an amount nor a name.
std::optional<VoiceCommand> parseVoiceCommand(const QString& text);

// The one customer whose name fits `query` best (exact, then starts with,
// then a word starts with, then contains); none when nobody or several fit.
// `names` maps customer id to full name.
std::optional<QString> matchCustomer(const QString& query, const QHash<QString, QString>& names);

}  // namespace borvik
