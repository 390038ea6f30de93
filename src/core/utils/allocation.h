#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace borvik {

// Pure engine that spreads a customer's payments over the customer's debts,
// oldest first. LedgerDao::recomputeAllocations feeds it rows and writes
// only what differs from the stored allocation rows.

struct AllocatableDebt {
    QString id;
    qint64 amount = 0;
    QDate day;  // debt_date
    QDateTime createdAt;
};

struct AllocatablePayment {
    QString id;
    qint64 amount = 0;
    QDate day;  // payment_date
    QDateTime createdAt;
};

struct AllocationLine {
    QString paymentId;
    QString debtId;
    qint64 amount = 0;

    bool operator==(const AllocationLine&) const = default;
    // "AllocationLine(p -> d: 100)"
    QString toString() const;
};

inline size_t qHash(const AllocationLine& line, size_t seed = 0) {
    return qHashMulti(seed, line.paymentId, line.debtId, line.amount);
}

struct AllocationResult {
    QList<AllocationLine> lines;          // by payment, then by debt
    QHash<QString, qint64> remaining;     // one entry per debt given
};

// One stored allocation row of a (payment, debt) pair.
struct ExistingAllocation {
    QString paymentId;
    QString debtId;
    QString rowId;
    qint64 amount = 0;
};

struct AllocationDiff {
    QList<AllocationLine> inserts;
    QList<QPair<QString, qint64>> updates;  // row id, new amount
    QStringList deletes;                    // row ids to soft-delete
};

// Ascending by day, then creation second, then id (code units).
bool allocationOrderLess(const QDate& dayA, const QDateTime& createdA, const QString& idA, const QDate& dayB,
                         const QDateTime& createdB, const QString& idB);

AllocationResult allocateFifo(const QList<AllocatableDebt>& debts, const QList<AllocatablePayment>& payments);

// Brings the stored rows in line with the wanted lines. Several live rows of
// one pair are folded: the first keeps the pair (updated when its amount is
// wrong), the others are deleted, so a pair never counts twice.
AllocationDiff diffAllocations(const QList<ExistingAllocation>& existing, const QList<AllocationLine>& lines);

}  // namespace borvik
