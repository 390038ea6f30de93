#pragma once

#include "domain/entities/cash_statistics.h"

#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace borvik {

class AsyncArea;
class ChoiceChips;
class ProviderContainer;

// The share of the largest category a category's bar fills: total / maximum
// clamped to [0, 1]; 0 when there is no maximum.
double categoryBarFraction(qint64 total, qint64 maximum);

// One month of the cash book: income, expense and what is left, by currency
// when several were used, by category with bars on one scale, and the
// number of entries. The month bar steps back freely and forward up to the
// current month.
class CashReportScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page; nothing without a navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container);

    explicit CashReportScreen(ProviderContainer& container, QWidget* parent = nullptr);
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QLabel* monthLabel() const { return m_month; }
    AsyncArea* results() const { return m_results; }
    QWidget* content() const { return m_content; }

private:
    void render();

    ProviderContainer& m_container;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_month;
    AsyncArea* m_results;
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// The spending comparison of this week or month so far, month first.
class SpendingScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page; nothing without a navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container);

    explicit SpendingScreen(ProviderContainer& container, QWidget* parent = nullptr);
    SpendingPeriod period() const { return m_period; }
    void setPeriod(SpendingPeriod period);
    ChoiceChips* periodChips() const { return m_periods; }
    QWidget* content() const { return m_content; }

private:
    void follow();
    void render();

    ProviderContainer& m_container;
    SpendingPeriod m_period = SpendingPeriod::month;
    ChoiceChips* m_periods;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QObject* m_listener = nullptr;
};

}  // namespace borvik
