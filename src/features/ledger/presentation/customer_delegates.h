#pragma once

#include <QStyledItemDelegate>

namespace borvik {

// Paints a customer row of the list (and the picker): avatar, name, the
// phone or the day of the last activity, the signed balance in its ledger
// colour and "Advance" under an advance. Rows are painted, not built, so a
// list of any length scrolls at the cost of the visible rows only.
class CustomerTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CustomerTileDelegate(int avatarRadius = 22, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_radius;
};

// Paints a cell of the desktop customers table.
class CustomerTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Paints the selection and hover band of a row in the theme's colours.
void paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option);

}  // namespace borvik
