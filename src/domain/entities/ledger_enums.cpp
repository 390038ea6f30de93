/*
 * Converts the ledger's enums to the text they are stored as and, for all but the e-mail code
 * purpose, back again. Each parser must know the exact spellings its toName writes: a name changed
 * on one side alone would silently read as the fallback value. Matching is case-sensitive, and no
 * parser reports unknown text.
 */
#include "domain/entities/ledger_enums.h"

namespace borvik {

QString toName(DebtStatus value) {
    switch (value) {
    case DebtStatus::open: return QStringLiteral("open");
    case DebtStatus::partial: return QStringLiteral("partial");
    case DebtStatus::closed: return QStringLiteral("closed");
    case DebtStatus::cancelled: return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enumerators, such as one cast from a number. With no
    // default label in the switch, compilers can warn when a new status lacks its case.
    return QStringLiteral("open");
}

DebtStatus parseDebtStatus(const QString& text) {
    if (text == QLatin1String("partial")) return DebtStatus::partial;
    if (text == QLatin1String("closed")) return DebtStatus::closed;
    if (text == QLatin1String("cancelled")) return DebtStatus::cancelled;
    // "open" itself has no test above: it lands here together with empty and unknown text.
    return DebtStatus::open;
}

QString toName(DebtKind value) {
    return value == DebtKind::qemdo ? QStringLiteral("qemdo") : QStringLiteral("qarz");
}

DebtKind parseDebtKind(const std::optional<QString>& text) {
    // The presence test comes first so that an empty optional is never dereferenced; absent text
    // reads as qarz, like unknown text.
    return text && *text == QLatin1String("qemdo") ? DebtKind::qemdo : DebtKind::qarz;
}

QString toName(PaymentMethod value) {
    switch (value) {
    case PaymentMethod::cash: return QStringLiteral("cash");
    case PaymentMethod::card: return QStringLiteral("card");
    case PaymentMethod::transfer: return QStringLiteral("transfer");
    case PaymentMethod::other: return QStringLiteral("other");
    }
    return QStringLiteral("cash");
}

PaymentMethod parsePaymentMethod(const QString& text) {
    if (text == QLatin1String("card")) return PaymentMethod::card;
    if (text == QLatin1String("transfer")) return PaymentMethod::transfer;
    if (text == QLatin1String("other")) return PaymentMethod::other;
    return PaymentMethod::cash;
}

QString toName(UserRole value) {
    return value == UserRole::owner ? QStringLiteral("owner") : QStringLiteral("seller");
}

UserRole parseUserRole(const QString& text) {
    // Unknown text yields seller, so only an exact "owner" gives the owner role.
    return text == QLatin1String("owner") ? UserRole::owner : UserRole::seller;
}

QString toName(EmailCodePurpose value) {
    switch (value) {
    case EmailCodePurpose::attach: return QStringLiteral("attach");
    case EmailCodePurpose::login: return QStringLiteral("login");
    case EmailCodePurpose::reset: return QStringLiteral("reset");
    }
    return QStringLiteral("attach");
}

}  // namespace borvik
