#pragma once

#include "domain/entities/debt.h"
#include "domain/entities/payment.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// The debts and payments lists load a page at a time, newest first. Their
// order is (day, creation time, id), all descending; a list's window is every
// row from the top down to and including the row `through` (none: nothing
// yet) and then up to `pageSize` more rows. Rows written meanwhile take their
// places in the window, so a page boundary never skips or repeats a row.
struct ListKey {
    QDate day;
    QDateTime createdAt;
    QString id;
    bool operator==(const ListKey&) const = default;
};

struct ListWindow {
    static constexpr int kPageSize = 200;
    std::optional<ListKey> through = std::nullopt;
    int pageSize = kPageSize;
};

struct DebtPage {
    QList<Debt> debts;
    bool more = false;       // rows below the last one exist
    qint64 count = 0;        // every entry of the filter, not only those loaded
    qint64 remaining = 0;    // what remains of those entries, cancelled ones left out

    std::optional<ListKey> lastKey() const {
        if (debts.isEmpty()) return std::nullopt;
        const Debt& last = debts.last();
        return ListKey{last.debtDate, last.createdAt, last.id};
    }
};

struct PaymentPage {
    QList<PaymentDayGroup> days;  // a cut day carries its whole total
    bool more = false;

    bool isEmpty() const { return days.isEmpty(); }
    std::optional<ListKey> lastKey() const {
        if (days.isEmpty() || days.last().items.isEmpty()) return std::nullopt;
        const Payment& last = days.last().items.last().payment;
        return ListKey{last.paymentDate, last.createdAt, last.id};
    }
};

}  // namespace borvik
