/*
 * Spreads payments over debts and works out the row changes that store the outcome. allocateFifo
 * sorts both lists with allocationOrderLess, then lets each payment fill the oldest debts still
 * open, giving the lines and what is left of each debt. diffAllocations takes such lines and the
 * stored rows and sorts the differences into inserts, updates and deletes. The functions share no
 * state and change none of their inputs.
 */
#include "core/utils/allocation.h"

#include <QSet>

#include <algorithm>

namespace borvik {

QString AllocationLine::toString() const {
    return QStringLiteral("AllocationLine(%1 -> %2: %3)").arg(paymentId, debtId).arg(amount);
}

bool allocationOrderLess(const QDate& dayA, const QDateTime& createdA, const QString& idA, const QDate& dayB,
                         const QDateTime& createdB, const QString& idB) {
    if (dayA != dayB) return dayA < dayB;
    // Stored instants have whole-second resolution; compare at that grain so
    // an in-memory value with milliseconds orders like its stored copy.
    const qint64 secA = createdA.toSecsSinceEpoch();
    const qint64 secB = createdB.toSecsSinceEpoch();
    if (secA != secB) return secA < secB;
    // The id settles ties within one second, so the result does not depend on the order in which
    // rows were passed in.
    return idA < idB;
}

AllocationResult allocateFifo(const QList<AllocatableDebt>& debts, const QList<AllocatablePayment>& payments) {
    QList<AllocatableDebt> sortedDebts = debts;
    std::sort(sortedDebts.begin(), sortedDebts.end(), [](const AllocatableDebt& a, const AllocatableDebt& b) {
        return allocationOrderLess(a.day, a.createdAt, a.id, b.day, b.createdAt, b.id);
    });
    QList<AllocatablePayment> sortedPayments = payments;
    std::sort(sortedPayments.begin(), sortedPayments.end(),
              [](const AllocatablePayment& a, const AllocatablePayment& b) {
                  return allocationOrderLess(a.day, a.createdAt, a.id, b.day, b.createdAt, b.id);
              });

    AllocationResult result;
    std::vector<qint64> owed;
    owed.reserve(size_t(sortedDebts.size()));
    for (const AllocatableDebt& d : sortedDebts) {
        owed.push_back(d.amount);
    }
    // Debts before this index are paid off; each payment starts from there,
    // so the whole spread is one pass over debts and payments.
    size_t firstOpen = 0;
    for (const AllocatablePayment& p : sortedPayments) {
        qint64 left = p.amount;
        // A zero or negative payment yields no line and leaves the debts untouched.
        if (left <= 0) continue;
        // With debts of 100 and 50 and payments of 120 and 60, the first payment gives lines of
        // 100 and 20, the second starts at the second debt and gives 30. Its last 30 finds no open
        // debt and appears in no line.
        for (size_t i = firstOpen; i < owed.size() && left > 0; ++i) {
            if (owed[i] <= 0) {
                // Steps past debts that came in with nothing owed, so later payments need not
                // visit them again.
                if (i == firstOpen) ++firstOpen;
                continue;
            }
            const qint64 take = std::min(left, owed[i]);
            owed[i] -= take;
            left -= take;
            result.lines.append(AllocationLine{p.id, sortedDebts[qsizetype(i)].id, take});
            if (owed[i] <= 0 && i == firstOpen) ++firstOpen;
        }
    }
    result.remaining.reserve(sortedDebts.size());
    // Untouched debts are included with their full amount, and paid ones with 0.
    for (qsizetype i = 0; i < sortedDebts.size(); ++i) {
        result.remaining.insert(sortedDebts[i].id, owed[size_t(i)]);
    }
    return result;
}

AllocationDiff diffAllocations(const QList<ExistingAllocation>& existing, const QList<AllocationLine>& lines) {
    using Pair = QPair<QString, QString>;
    QHash<Pair, qint64> wanted;
    wanted.reserve(lines.size());
    for (const AllocationLine& line : lines) {
        // Keyed by pair, so each pair should occur once in the lines; a repeated one would
        // overwrite the earlier amount.
        wanted.insert(Pair(line.paymentId, line.debtId), line.amount);
    }

    AllocationDiff diff;
    QSet<Pair> kept;
    for (const ExistingAllocation& row : existing) {
        const Pair pair(row.paymentId, row.debtId);
        const auto it = wanted.constFind(pair);
        // Deletes a row whose pair is no longer wanted, or whose pair an earlier row has already
        // taken. For a wanted 100 and stored rows of 70 and 30, the first is updated to 100 and
        // the second deleted.
        if (it == wanted.constEnd() || kept.contains(pair)) {
            diff.deletes.append(row.rowId);
            continue;
        }
        kept.insert(pair);
        if (row.amount != *it) {
            diff.updates.append({row.rowId, *it});
        }
    }
    for (const AllocationLine& line : lines) {
        // Pairs that no stored row has claimed are new; the inserts keep the order of the lines.
        if (!kept.contains(Pair(line.paymentId, line.debtId))) {
            diff.inserts.append(line);
        }
    }
    return diff;
}

}  // namespace borvik
