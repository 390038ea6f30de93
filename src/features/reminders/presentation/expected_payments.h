#pragma once

#include "core/state/provider.h"
#include "domain/entities/reminder.h"

#include <QList>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace borvik {

class AppButton;

// What the dashboard expects to be paid: the items due today and in the
// next days, in section order; overdue ones are not expected any more.
QList<DueDebt> expectedPaymentItems(const QList<ReminderSection>& sections);

/**
 * The dashboard's "Expected payments": the first five expected items, each
 * opening its debt, or a hint when none is expected; "All" leads to the
 * reminders page.
 */
class ExpectedPayments : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownItems = 5;

    explicit ExpectedPayments(ProviderContainer& container, QWidget* parent = nullptr);

    // The customers' names of the rows shown, top to bottom.
    QStringList shownNames() const;
    AppButton* allButton() const { return m_all; }
    QLabel* hint() const { return m_hint; }

private:
    void render();

    ProviderContainer& m_container;
    QLabel* m_title;
    AppButton* m_all;
    QLabel* m_hint;
    QWidget* m_rows;
    QVBoxLayout* m_rowsColumn;
};

}  // namespace borvik
