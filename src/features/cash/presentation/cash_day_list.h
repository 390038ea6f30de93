#pragma once

#include "domain/entities/cash_entities.h"
#include "features/ledger/keyed_list_model.h"

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QListView;

namespace borvik {

// One line of the entries by day: the day's header band, or one entry.
struct CashDayRow {
    QDate day;
    std::optional<CashEntryView> entry;
    qint64 totalIn = 0;   // headers only
    qint64 totalOut = 0;  // headers only

    bool isHeader() const { return !entry.has_value(); }
    QString key() const;
};

// The groups flattened into header and entry rows, in their order.
QList<CashDayRow> cashDayRows(const QList<CashDayGroup>& groups);

class CashDayRowsModel : public KeyedListModel<CashDayRow> {
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    QString keyOf(const CashDayRow& row) const override { return row.key(); }
    bool sameShown(const CashDayRow& a, const CashDayRow& b) const override;
};

// Paints the rows. The cash screen's rows carry the day's totals, a badge,
// the title, the subtitle and, for a foreign wallet, the so'm value under
// the amount; an order's rows are compact: no day totals, the category (or
// wallet) and the time, the amount without its code.
class CashDayDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Mode { full, compact };
    explicit CashDayDelegate(Mode mode, QObject* parent = nullptr) : QStyledItemDelegate(parent), m_mode(mode) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Mode m_mode;
};

// The list of entries by day: a click or Enter on an entry runs `open`; a
// right click or Delete on one runs `remove`, when given.
QListView* makeCashDayList(CashDayRowsModel* model, CashDayDelegate::Mode mode,
                           std::function<void(const CashEntryView&)> open,
                           std::function<void(const CashEntryView&)> remove, QWidget* parent);

}  // namespace borvik
