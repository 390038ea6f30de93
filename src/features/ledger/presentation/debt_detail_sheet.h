#pragma once

#include "domain/repositories/debt_repository.h"

#include <QFuture>
#include <QWidget>

#include <optional>

class QToolButton;
class QVBoxLayout;

namespace borvik {

class ProviderContainer;

/**
 * One ledger entry in full: what remains, kind, status and overdue state,
 * figures and dates, the schedule with each instalment's progress, the goods
 * lines and the payments applied to it. Its menu edits the entry and, while
 * nothing is paid on it and the user is the owner, cancels it. Every opening
 * reads the entry afresh.
 */
class DebtDetailSheet : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container, const QString& debtId);

    DebtDetailSheet(ProviderContainer& container, QString debtId, QWidget* parent = nullptr);

    // "loading", "error", "missing" or "found".
    QString state() const { return m_state; }
    QToolButton* menuButton() const { return m_menu; }
    bool canCancel() const { return m_canCancel; }
    QWidget* content() const { return m_content; }

    void edit();
    void cancelEntry();

private:
    void render();
    void renderBody(const DebtWithAllocations& entry);

    ProviderContainer& m_container;
    QString m_id;
    QString m_state;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QToolButton* m_menu = nullptr;
    std::optional<Debt> m_debt;
    bool m_canCancel = false;
};

}  // namespace borvik
