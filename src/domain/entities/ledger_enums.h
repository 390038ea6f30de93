#pragma once

#include <QString>

#include <optional>

namespace borvik {

// Enumerations stored by name. Reading compares the text exactly
// (case-sensitive); any other text reads as one fixed fallback value.

enum class DebtStatus { open, partial, closed, cancelled };
QString toName(DebtStatus value);
// "partial", "closed", "cancelled"; anything else is open.
DebtStatus parseDebtStatus(const QString& text);

enum class DebtKind { qemdo, qarz };
QString toName(DebtKind value);
// Exactly "qemdo" is qemdo; anything else, and no text, is qarz.
DebtKind parseDebtKind(const std::optional<QString>& text);

enum class PaymentMethod { cash, card, transfer, other };
QString toName(PaymentMethod value);
// "card", "transfer", "other"; anything else is cash.
PaymentMethod parsePaymentMethod(const QString& text);

// Selects the debts list.
enum class DebtFilter { all, open, partial, closed, cancelled, overdue };

// Select the customers list.
enum class CustomerSort { balance, name, lastActivity };
enum class CustomerFilter { all, debtors, advance, archived };

enum class UserRole { owner, seller };
QString toName(UserRole value);
// The service's "owner" is owner; any other text is seller.
UserRole parseUserRole(const QString& text);

enum class EmailCodePurpose { attach, login, reset };
QString toName(EmailCodePurpose value);

}  // namespace borvik
