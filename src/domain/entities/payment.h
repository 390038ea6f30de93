#pragma once

#include "domain/entities/ledger_enums.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// One row of table payments. Payments are never edited, only soft-deleted.
// Equal by id alone.
struct Payment {
    QString id;
    QString customerId;
    qint64 amount = 0;
    QDate paymentDate;
    PaymentMethod method = PaymentMethod::cash;
    std::optional<QString> note;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Payment& other) const { return id == other.id; }
};

inline size_t qHash(const Payment& payment, size_t seed = 0) {
    return qHash(payment.id, seed);
}

// One live share of a payment placed on a debt. Equal by id alone.
struct PaymentAllocation {
    QString id;
    QString debtId;
    qint64 amount = 0;
    QDateTime createdAt;

    bool operator==(const PaymentAllocation& other) const { return id == other.id; }
};

// What recording a payment did.
struct PaymentResult {
    Payment payment;
    QList<PaymentAllocation> allocations;  // oldest first
    qint64 unapplied = 0;  // the part no debt took: an advance
    qint64 balance = 0;    // the customer's balance after the payment
};

struct PaymentListItem {
    Payment payment;
    QString customerName;
};

struct PaymentDayGroup {
    QDate day;
    QList<PaymentListItem> items;
    // The whole day's total when a paged list holds only part of the day.
    std::optional<qint64> dayTotal = std::nullopt;

    qint64 total() const {
        if (dayTotal) return *dayTotal;
        qint64 sum = 0;
        for (const PaymentListItem& item : items) sum += item.payment.amount;
        return sum;
    }
};

}  // namespace borvik
