#pragma once

#include "domain/entities/cash_entities.h"

#include <QWidget>

class QListView;
class QVBoxLayout;

namespace borvik {

class AppBar;
class AsyncArea;
class CashDayRowsModel;
class ChoiceChips;
class NearEndTrigger;
class ProviderContainer;

/**
 * The cash book's home, the page of "/cash": on the left the wallets with
 * their balances and the total in so'm, a warning about foreign entries
 * without a usable rate, this month's income, expense and what is left, the
 * month's spending against the month before, the Income and Expense
 * buttons and the bills due soon; on the right the entries by day with
 * their filters. Everything follows the holders, so every write shows at once.
 */
class CashScreen : public QWidget {
    Q_OBJECT
public:
    explicit CashScreen(ProviderContainer& container, QWidget* parent = nullptr);

    QWidget* overview() const { return m_overview; }
    ChoiceChips* directionChips() const { return m_directions; }
    ChoiceChips* walletChips() const { return m_wallets; }
    CashDayRowsModel* entriesModel() const { return m_model; }
    QListView* entriesList() const { return m_list; }
    AsyncArea* entries() const { return m_results; }
    // Asks, then deletes the entry.
    void removeEntry(const CashEntry& entry);

private:
    void renderOverview();
    void renderFilters();
    void renderEntries();
    QWidget* buildWallets(const CashSummary& summary, QWidget* parent);
    QWidget* buildMonthBar(const CashSummary& summary, QWidget* parent);
    QWidget* buildActions(QWidget* parent);
    QWidget* buildUpcoming(QWidget* parent);

    ProviderContainer& m_container;
    AppBar* m_bar;
    QWidget* m_overview;
    QVBoxLayout* m_overviewColumn;
    ChoiceChips* m_directions;
    ChoiceChips* m_wallets;
    CashDayRowsModel* m_model;
    QListView* m_list;
    NearEndTrigger* m_nearEnd;
    AsyncArea* m_results;
    QList<CashAccount> m_walletList;
};

}  // namespace borvik
