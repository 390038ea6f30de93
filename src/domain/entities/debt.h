#pragma once

#include "domain/entities/ledger_enums.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// A goods line of a debt.
struct DebtItem {
    QString name;
    qint64 qtyMilli = 0;  // quantity x 1000
    std::optional<QString> unit;
    qint64 price = 0;  // per unit
    qint64 total = 0;  // of the line

    // quantity x 1000, halves away from zero.
    static qint64 qtyToMilli(double quantity);
    // 2000 -> "2", 1500 -> "1,5", 1005 -> "1,005", 250 -> "0,25".
    QString qtyLabel() const;
};

// One part of a debt's schedule. Equal by id alone.
struct Installment {
    QString id;
    QString debtId;
    QDate dueDate;
    qint64 amount = 0;

    // The due day lies before today's local date.
    bool isOverdue(const QDate& today) const { return dueDate < today; }
    bool operator==(const Installment& other) const { return id == other.id; }
};

inline size_t qHash(const Installment& installment, size_t seed = 0) {
    return qHash(installment.id, seed);
}

// One instalment with the part of the debt's payments that covers it.
struct InstallmentProgress {
    Installment installment;
    qint64 paid = 0;

    bool isPaid() const { return installment.amount - paid < 1; }
    bool isPartial() const { return paid >= 1 && installment.amount - paid >= 1; }
};

// A goods line to be written.
struct DebtItemDraft {
    QString name;
    qint64 qtyMilli = 0;
    qint64 price = 0;
    std::optional<QString> unit;
};

// A schedule part to be written.
struct InstallmentDraft {
    QDate dueDate;
    qint64 amount = 0;
};

// One row of table debts, optionally with its lines. Equal by id alone.
struct Debt {
    QString id;
    QString customerId;
    std::optional<qint64> number;  // given by the service
    qint64 amount = 0;
    qint64 remaining = 0;
    std::optional<QString> description;
    QDate debtDate;
    std::optional<QDate> dueDate;
    DebtStatus status = DebtStatus::open;
    QDateTime createdAt;
    QDateTime updatedAt;
    DebtKind kind = DebtKind::qarz;
    QList<DebtItem> items;
    QList<Installment> installments;  // by due date

    // "N-000042"; nothing without a number.
    std::optional<QString> label() const;
    bool hasSchedule() const { return !installments.isEmpty(); }
    // Whole calendar days from today to the due day; negative once past.
    std::optional<qint64> daysUntilDue(const QDate& today) const;

    bool operator==(const Debt& other) const { return id == other.id; }
};

inline size_t qHash(const Debt& debt, size_t seed = 0) {
    return qHash(debt.id, seed);
}

// The same day n months later, clamped to the end of a shorter month
// (31 January + 1 = 28 or 29 February).
QDate addMonths(const QDate& date, int n);

// count parts of amount, monthly from first; the remainder of the division
// lands on the last part. Empty when count or amount is below 1.
QList<InstallmentDraft> splitMonthly(qint64 amount, int count, const QDate& first);

// Covers the instalments in the given order from the paid amount.
QList<InstallmentProgress> fillSchedule(const QList<Installment>& installments, qint64 paid);

}  // namespace borvik
