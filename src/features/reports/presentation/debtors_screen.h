#pragma once

#include "domain/entities/report.h"

#include <QFrame>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace borvik {

class EmptyState;
class MoneyText;
class ProviderContainer;

// One debtor: avatar, name, how late or when last paid, and the balance.
// A click opens the customer's page.
class DebtorTile : public QFrame {
    Q_OBJECT
public:
    DebtorTile(ProviderContainer& container, const DebtorRow& row, QWidget* parent = nullptr);
    const DebtorRow& row() const { return m_row; }
    QString subtitle() const;
    // True when the subtitle shows how late the debtor is (overdue colour).
    bool showsOverdue() const { return m_row.overdueDays >= 1; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void open();
    ProviderContainer& m_container;
    DebtorRow m_row;
    QLabel* m_subtitle;
};

/**
 * Every customer who owes, largest debt first, under a band with how many
 * there are and what they owe together. It shows the computed report the
 * reports screen shows, so it changes when that report is recomputed.
 */
class DebtorsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DebtorsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    // Pushes the screen as a page with its own app bar.
    static void open(QWidget* anchor, ProviderContainer& container);

    // "loading", "error", "empty" or "list".
    QString shownState() const;
    QString headerCount() const;
    QString headerTotal() const;
    QList<DebtorTile*> tiles() const;

private:
    void render();

    ProviderContainer& m_container;
    QStackedWidget* m_stack;
    EmptyState* m_error;
    EmptyState* m_empty;
    QLabel* m_count;
    QLabel* m_total;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
};

}  // namespace borvik
