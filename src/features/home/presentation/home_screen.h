#pragma once

#include "domain/entities/dashboard.h"
#include "domain/entities/personal.h"
#include "domain/entities/scheduled_payment.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace borvik {

class AppBar;
class AppRouter;
class AsyncArea;
class ProviderContainer;

/**
 * The shop's ledger at a glance: the summary cards, this month's given and
 * returned, the quick actions, the largest debtors and the latest debts and
 * payments. Every figure comes from the watched dashboard, so the page
 * follows every write by itself.
 */
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    HomeScreen(ProviderContainer& container, AppRouter* router, QWidget* parent = nullptr);

    AsyncArea* body() const { return m_area; }
    // The cards in order, for tests: title and figure text of each.
    QList<QPushButton*> cards() const { return m_cards; }
    QWidget* dashboard() const { return m_dashboard; }
    int gridColumns() const { return m_columns; }

    // The dashboard shows its empty state: no debt, nothing paid today, nothing recent.
    static bool isEmptyDashboard(const DashboardData& data);

    // The owner's bills card over the upcoming bills: how many, whether any
    // is overdue (the card turns red), and the first one with its day.
    struct BillsCard {
        int count = 0;
        bool anyOverdue = false;
        QString subtitle;
    };
    static BillsCard billsCard(const QList<ScheduledPaymentView>& upcoming, const QDateTime& now);
    // The owner's card of the special days of the coming week, which opens
    // the calendar: how many, and the earliest with its day. `now` is local.
    struct ComingCard {
        int count = 0;
        QString subtitle;
    };
    static ComingCard comingCard(const QList<PersonalItem>& items, const QDateTime& now);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderTitle();
    void layoutCards();
    void go(const QString& routeName);

    ProviderContainer& m_container;
    QPointer<AppRouter> m_router;
    AppBar* m_bar;
    AsyncArea* m_area;
    QWidget* m_dashboard;
    QVBoxLayout* m_content;
    QGridLayout* m_grid = nullptr;
    QList<QPushButton*> m_cards;
    int m_columns = 4;
    // The key of the control that had the keyboard, until a rebuild gives it back.
    QString m_focusKey;
};

// A tappable card: icon and title, the figure in bold, an optional third
// line (a count badge), all in the card's colour on a 10 % tint of it.
class SummaryCard : public QPushButton {
    Q_OBJECT
public:
    SummaryCard(const QString& title, const QString& figure, const QString& third, const QColor& color,
                QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString figure() const { return m_figure; }
    QString third() const { return m_third; }

    // The third line wraps onto a second one when the card is too narrow
    // for it ("В ближайшие 30 дней платежей нет" on a small window), and
    // the card grows to hold it.
    bool hasHeightForWidth() const override { return !m_third.isEmpty(); }
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_figure;
    QString m_third;
    QColor m_color;
};

}  // namespace borvik
