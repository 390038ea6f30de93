/*
 * Maps order statuses to and from stored text, applies partial edits to a copy of an order, and
 * derives profit and the unpaid part from so'm figures that must already be filled in.
 */
#include "domain/entities/cash_order.h"

#include "core/utils/checked_math.h"

namespace borvik {

QString toName(OrderStatus value) {
    switch (value) {
    case OrderStatus::open: return QStringLiteral("open");
    case OrderStatus::done: return QStringLiteral("done");
    case OrderStatus::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("open");
}

OrderStatus parseOrderStatus(const QString& text) {
    if (text == QLatin1String("done")) return OrderStatus::done;
    if (text == QLatin1String("cancelled")) return OrderStatus::cancelled;
    return OrderStatus::open;
}

CashOrder CashOrder::copyWith(const Changes& changes) const {
    CashOrder next = *this;
    if (changes.agreedAmount) next.agreedAmount = *changes.agreedAmount;
    // An optional within an optional: the outer one says whether to change the field, and an empty
    // inner one clears it. The note works the same way.
    if (changes.counterparty) next.counterparty = *changes.counterparty;
    if (changes.currency) next.currency = *changes.currency;
    if (changes.dueDate) next.dueDate = changes.dueDate;
    // Must follow the assignment above, or a given due date would undo the clearing.
    if (changes.clearDueDate) next.dueDate.reset();
    if (changes.note) next.note = *changes.note;
    if (changes.startedAt) next.startedAt = *changes.startedAt;
    if (changes.status) next.status = *changes.status;
    if (changes.title) next.title = *changes.title;
    return next;
}

qint64 OrderSummary::profit() const { return saturatingSub(receivedUzs, spentUzs); }

// Negative once more came in than was agreed: 500 agreed and 700 received gives -200.
qint64 OrderSummary::outstanding() const { return saturatingSub(agreedUzs, receivedUzs); }

}  // namespace borvik
