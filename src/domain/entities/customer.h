#pragma once

#include "domain/entities/activity_entry.h"
#include "domain/entities/debt.h"
#include "domain/entities/payment.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace borvik {

// One row of table customers. Equal (and hashed) by id alone.
struct Customer {
    QString id;
    QString shopId;
    QString fullName;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> note;
    QStringList tags;
    bool isArchived = false;
    std::optional<qint64> creditLimit;
    QDateTime createdAt;
    QDateTime updatedAt;

    struct Changes {
        std::optional<QString> fullName = std::nullopt;
        std::optional<QString> phone = std::nullopt;
        std::optional<QString> address = std::nullopt;
        std::optional<QString> note = std::nullopt;
        std::optional<bool> isArchived = std::nullopt;
        bool clearPhone = false;
    };
    // A copy with the given fields replaced; clearPhone empties the phone
    // whatever phone says. Address and note cannot be cleared this way.
    Customer copyWith(const Changes& changes) const;

    bool operator==(const Customer& other) const { return id == other.id; }
};

inline size_t qHash(const Customer& customer, size_t seed = 0) {
    return qHash(customer.id, seed);
}

// One row of the customers list.
struct CustomerListItem {
    Customer customer;
    qint64 balance = 0;
    QDateTime lastActivity;
    std::optional<QDate> lastDebtDay;
    std::optional<QDate> lastPaymentDay;
};

// One customer's page.
struct CustomerDetail {
    qint64 balance = 0;
    QList<ActivityEntry> activity;
    QList<Debt> debts;
    QList<Payment> payments;

    qint64 totalPaid() const;
    // Debts that are not cancelled.
    qint64 totalGiven() const;
};

}  // namespace borvik
