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
    // A new customer's only: the digits, after a "+" when the phrase wrote
    // the number with its own country code ("+7 912 ..." stays Russian).
    std::optional<QString> phone;
    VoiceIntent intent = VoiceIntent::debt;
    std::optional<QString> name;  // normalised, lower case
    std::optional<qint64> amount;  // tiyin
    std::optional<int> dueInDays;
    std::optional<int> dueInMonths;
    // "oy oxirigacha", "до конца месяца": the last day of the month the
    // phrase is said in, not a month's span from today.
    bool dueEndOfMonth = false;
    DebtKind kind = DebtKind::qarz;
    // The phrase said an amount, but one past what the ledger can record:
    // `amount` is then empty, and the preview says so instead of filling a
    // form that cannot be saved.
    bool amountTooLarge = false;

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
// A name said in a Russian case ("Ивану", "с Иваном") is tried without its
// ending when it fits nobody as said. `names` maps customer id to full name.
std::optional<QString> matchCustomer(const QString& query, const QHash<QString, QString>& names);

// The ids of the customers whose names are nearest to `query` (a letter or
// two apart, in either script), nearest first, at most `limit`: what a name
// that fits nobody may have meant.
QStringList closestCustomers(const QString& query, const QHash<QString, QString>& names, int limit = 5);

// The name to offer a new customer: the display name, with the dative "-у"
// of a Cyrillic name said to someone ("Зарвону") taken off.
QString newCustomerName(const VoiceCommand& command);

}  // namespace borvik
