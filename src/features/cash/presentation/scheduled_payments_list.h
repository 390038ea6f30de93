#pragma once

#include "domain/entities/scheduled_payment.h"
#include "features/ledger/keyed_list_model.h"

#include <QStyledItemDelegate>

#include <functional>

class QListView;

namespace borvik {

// The bills of the bills page, unpaid first, merged by id.
class ScheduledPaymentsModel : public KeyedListModel<ScheduledPaymentView> {
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    QString keyOf(const ScheduledPaymentView& row) const override { return row.payment.id; }
    bool sameShown(const ScheduledPaymentView& a, const ScheduledPaymentView& b) const override;
};

// Paints a bill as its tile shows it: the status icon, the title (struck
// through once paid), the day and status in the status colour, the amount,
// and an unpaid bill's "Paid" button at the end.
class ScheduledPaymentDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the "Paid" button of a row in `rowRect` is painted.
    static QRect paidButtonRect(const QRect& rowRect);
};

// The bills list: a click (or Enter) on a bill runs `open` (a paid bill's
// offers to undo its payment), a click on an unpaid bill's "Paid" button
// `pay`, a right click (or Delete) on an unpaid one `remove`.
QListView* makeScheduledPaymentsList(ScheduledPaymentsModel* model,
                                     std::function<void(const ScheduledPayment&)> open,
                                     std::function<void(const ScheduledPayment&)> pay,
                                     std::function<void(const ScheduledPayment&)> remove, QWidget* parent);

}  // namespace borvik
