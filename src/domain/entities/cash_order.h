#pragma once

#include "domain/entities/cash_entities.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace borvik {

// Stored by name; any text but "done" and "cancelled" reads as open.
enum class OrderStatus { open, done, cancelled };
QString toName(OrderStatus value);
OrderStatus parseOrderStatus(const QString& text);

// A job the owner takes on for an agreed price; entries can be linked to it.
// Equal by id alone.
struct CashOrder {
    QString id;
    QString shopId;
    QString title;
    std::optional<QString> counterparty;
    std::optional<QString> customerId;  // never set by the cash book; kept by edits
    qint64 agreedAmount = 0;            // minor units of the order's currency
    Currency currency = Currency::uzs;
    OrderStatus status = OrderStatus::open;
    QDate startedAt;
    std::optional<QDate> dueDate;
    std::optional<QString> note;
    QDateTime createdAt;
    QDateTime updatedAt;

    // Each given field replaces its value; clearDueDate removes the due date
    // whatever dueDate says. The id, shop, customer and times always stay.
    struct Changes {
        std::optional<qint64> agreedAmount = std::nullopt;
        bool clearDueDate = false;
        std::optional<std::optional<QString>> counterparty = std::nullopt;
        std::optional<Currency> currency = std::nullopt;
        std::optional<QDate> dueDate = std::nullopt;
        std::optional<std::optional<QString>> note = std::nullopt;
        std::optional<QDate> startedAt = std::nullopt;
        std::optional<OrderStatus> status = std::nullopt;
        std::optional<QString> title = std::nullopt;
    };
    CashOrder copyWith(const Changes& changes) const;

    bool operator==(const CashOrder& other) const { return id == other.id; }
};

// What a new order is made of.
struct NewCashOrder {
    QString title;
    std::optional<QString> counterparty;
    qint64 agreedAmount = 0;
    Currency currency = Currency::uzs;
    QDate startedAt;
    std::optional<QDate> dueDate;
    std::optional<QString> note;
};

// An order with its figures in so'm: what its live entries brought in and
// cost, and the agreed amount (a dollar order's at the latest dollar rate, 0
// when no dollar rate was ever recorded).
struct OrderSummary {
    CashOrder order;
    qint64 receivedUzs = 0;
    qint64 spentUzs = 0;
    qint64 agreedUzs = 0;
    bool isForeign = false;

    qint64 profit() const;       // received − spent
    qint64 outstanding() const;  // agreed − received
};

}  // namespace borvik
