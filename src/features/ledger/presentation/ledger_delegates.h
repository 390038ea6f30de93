#pragma once

#include <QStyledItemDelegate>

class QPainter;

namespace borvik {

// Painted rows of the debts and payments lists (see CustomerTileDelegate).

// One debt: kind badge, description or day, label, kind word, status and
// overdue chips, customer name; at the end what remains (a cancelled debt:
// its full amount struck through) and, when part is paid, the total.
class DebtTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Rows of DayRowsModel: the day band with the day's total, a payment (titled
// by the customer or, without customers, by the method), or a history entry.
class DayRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Mode { payments, paymentsOfCustomer, history };
    explicit DayRowDelegate(Mode mode, QObject* parent = nullptr) : QStyledItemDelegate(parent), m_mode(mode) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Mode m_mode;
};

// Shared painting helpers of the ledger rows.
namespace RowPaint {
QFont font(int role, int weight = -1);
void text(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment align, bool strike = false);
// A filled circle with an icon in it.
void badge(QPainter* painter, const QPointF& center, int radius, const QColor& fill, int icon, const QColor& ink);
}  // namespace RowPaint

}  // namespace borvik
