#pragma once

#include "domain/entities/cash_order.h"
#include "features/ledger/keyed_list_model.h"
#include "shared/widgets/status_chip.h"

#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace borvik {

class AppButton;

class AppBar;
class AsyncArea;
class CashDayRowsModel;
class ChoiceChips;
class ProviderContainer;

// The look of an order's status: open in the primary colour, done in the
// advance colour, cancelled in the outline colour.
ChipLook orderStatusLook(OrderStatus status);

class OrdersModel : public KeyedListModel<OrderSummary> {
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    QString keyOf(const OrderSummary& row) const override { return row.order.id; }
    bool sameShown(const OrderSummary& a, const OrderSummary& b) const override;
};

// One order: its title and status (when not open), whom and when, and at
// the end its profit and what is still owed on it.
class OrderTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The orders, open ones first, with the status filter and the add button.
class CashOrdersScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page; nothing without a navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container);

    explicit CashOrdersScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ChoiceChips* filterChips() const { return m_filters; }
    OrdersModel* model() const { return m_model; }
    AsyncArea* results() const { return m_results; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    ProviderContainer& m_container;
    ChoiceChips* m_filters;
    OrdersModel* m_model;
    QListView* m_list;
    AsyncArea* m_results;
    QWidget* m_fab;
};

// One order's page: its figures, Income and Expense buttons that record
// entries linked to it, and those entries by day. Its bar edits the order
// and changes its status.
class CashOrderDetailScreen : public QWidget {
    Q_OBJECT
public:
    static void open(QWidget* anchor, ProviderContainer& container, const QString& orderId);

    CashOrderDetailScreen(ProviderContainer& container, const QString& orderId, AppBar* bar, QWidget* parent = nullptr);

    // The statuses the menu offers for the order's status now.
    static QList<OrderStatus> menuStatuses(OrderStatus current);
    QWidget* header() const { return m_header; }
    CashDayRowsModel* entriesModel() const { return m_entries; }
    QLabel* noEntriesLabel() const { return m_noEntries; }
    AppButton* incomeButton() const { return m_incomeButton; }
    AppButton* expenseButton() const { return m_expenseButton; }
    QMenu* statusMenu() const { return m_statusMenu; }
    void setStatus(OrderStatus status);

private:
    void render();
    void renderHeader(const OrderSummary& summary);
    void fillStatusMenu();

    ProviderContainer& m_container;
    QString m_orderId;
    AppBar* m_bar;
    QWidget* m_actions;
    QToolButton* m_editButton;
    QMenu* m_statusMenu;
    AppButton* m_incomeButton = nullptr;
    AppButton* m_expenseButton = nullptr;
    QWidget* m_body;
    QWidget* m_loading;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_column;
    CashDayRowsModel* m_entries;
    QListView* m_list;
    QLabel* m_noEntries;
};

}  // namespace borvik
