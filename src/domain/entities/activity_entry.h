#pragma once

#include "domain/entities/debt.h"
#include "domain/entities/payment.h"

#include <QList>

#include <variant>

namespace borvik {

struct DebtActivity {
    Debt debt;
};

struct PaymentActivity {
    Payment payment;
};

// One line of a customer's history: a debt or a payment, nothing else.
class ActivityEntry {
public:
    ActivityEntry(DebtActivity debt) : m_entry(std::move(debt)) {}
    ActivityEntry(PaymentActivity payment) : m_entry(std::move(payment)) {}

    // The debt day or the payment day.
    QDate date() const;
    QDateTime createdAt() const;
    const DebtActivity* debt() const { return std::get_if<DebtActivity>(&m_entry); }
    const PaymentActivity* payment() const { return std::get_if<PaymentActivity>(&m_entry); }

private:
    std::variant<DebtActivity, PaymentActivity> m_entry;
};

// Newest date first; on one date the entry created later first.
QList<ActivityEntry> sortActivity(const QList<ActivityEntry>& entries);

}  // namespace borvik
