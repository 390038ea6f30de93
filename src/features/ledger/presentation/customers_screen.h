#pragma once

#include "core/utils/breakpoints.h"
#include "features/ledger/presentation/customer_detail_view.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QListView;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace borvik {

class AppBar;
class AppTextField;
class AsyncArea;
class ChoiceChips;
class CustomerDetailView;
class CustomersModel;
class IconButton;
class ProviderContainer;

/**
 * The customers page: search, filter and sort the shop's customers, add one,
 * open one. Below 1100 px a list that pushes the customer's page; from
 * 1100 px a table with the selected customer's page beside it. The rows live
 * in one model fed by the watched query, so a change to a customer repaints
 * its row and keeps the selection and the scroll position.
 */
class CustomersScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomersScreen(ProviderContainer& container, QWidget* parent = nullptr);

    ScreenSize layoutClass() const { return m_layout; }
    AppTextField* searchField() const { return m_search; }
    ChoiceChips* filterChips() const { return m_filters; }
    QPushButton* sortChip() const { return m_sort; }
    QListView* list() const { return m_list; }
    QTableView* table() const { return m_table; }
    CustomersModel* model() const { return m_model; }
    AsyncArea* results() const { return m_results; }
    // The list or the table, whichever the width calls for.
    QWidget* resultsView() const;
    QWidget* floatingAddButton() const;
    CustomerDetailView* detailPane() const { return m_detail; }

    void addCustomer();
    void openCustomer(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderQuery();
    void renderSelection();
    void highlightSelected();
    void applyLayout();
    void applyTableColumns();
    void retranslate();
    void onSearchChanged(const QString& text);

    ProviderContainer& m_container;
    ScreenSize m_layout = ScreenSize::desktop;
    AppBar* m_bar;
    AppTextField* m_search;
    ChoiceChips* m_filters;
    QPushButton* m_sort;
    CustomersModel* m_model;
    QStackedWidget* m_views;
    QListView* m_list;
    QWidget* m_wide;
    QTableView* m_table;
    QWidget* m_paneHost;
    QWidget* m_paneDivider;
    QPointer<CustomerDetailView> m_detail;
    AsyncArea* m_results;
    IconButton* m_addButton = nullptr;
    IconButton* m_fab;
    QTimer m_debounce;
};

}  // namespace borvik
