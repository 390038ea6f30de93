#pragma once

#include "domain/entities/report.h"

#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace borvik {

class ChoiceChips;
class EmptyState;
class IconButton;
class ProviderContainer;

/**
 * The shop's figures for a chosen period: the total still owed, credit given
 * and payments received with their cash-flow chart, overdue credits by age,
 * payments by method and the largest debtors. It shows the one computed
 * report (computed again on a new period or on refresh, not on every write).
 */
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // "loading", "error", "empty" or "report".
    QString shownState() const;
    ChoiceChips* periodBar() const { return m_periods; }
    IconButton* exportButton() const { return m_export; }
    // Recomputes the report while the current figures stay on screen.
    void refresh();

private:
    void render();
    void retranslate();
    QWidget* buildBody(const LedgerReport& report);
    QWidget* buildTotals(const LedgerReport& report);
    QWidget* buildCashflow(const LedgerReport& report);
    QWidget* buildOverdue(const LedgerReport& report);
    QWidget* buildMethods(const LedgerReport& report);
    QWidget* buildDebtors(const LedgerReport& report);

    ProviderContainer& m_container;
    ChoiceChips* m_periods;
    IconButton* m_export;
    IconButton* m_refresh;
    QStackedWidget* m_stack;
    EmptyState* m_error;
    EmptyState* m_empty;
    QScrollArea* m_scroll;
    bool m_refreshing = false;
};

}  // namespace borvik
