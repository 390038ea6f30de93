#pragma once

#include "core/state/provider.h"
#include "domain/entities/reminder.h"
#include "l10n/l10n_kind.h"

#include <QFuture>
#include <QStringList>
#include <QWidget>

namespace borvik {

class AppButton;

// The start-up dialog's lines: one per section with items, "group: count —
// total so'm", in section order; count and total are the whole group's,
// not only its listed items'.
QStringList todayReminderLines(const QList<ReminderSection>& sections, L10nKind kind);
// The items that make the dialog show: overdue and today's together, all of
// them.
qint64 dueNowCount(const QList<ReminderSection>& sections);

// "Today's reminders": "Close" gives false, "Open list" true.
class TodayRemindersDialog : public QWidget {
    Q_OBJECT
public:
    static QFuture<bool> show(QWidget* anchor, const QList<ReminderSection>& sections);
    explicit TodayRemindersDialog(const QList<ReminderSection>& sections, QWidget* parent = nullptr);
    AppButton* closeButton() const { return m_close; }
    AppButton* openButton() const { return m_open; }

private:
    AppButton* m_close;
    AppButton* m_open;
};

/**
 * Around every routed page: rebooks the operating-system reminders once, at
 * the first moment a session exists.
 */
class ReminderBoot : public QWidget {
    Q_OBJECT
public:
    ReminderBoot(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    bool done() const { return m_done; }

private:
    void rebookOnce();
    ProviderContainer& m_container;
    bool m_done = false;
};

/**
 * Around the shell: rebooks the reminders whenever they, the bills or the
 * personal dates change (the reminders change when the day moves on too),
 * shows the start-up dialog once per shell when something is overdue or due
 * today, and opens the reminders when a reminder notification is clicked.
 */
class ReminderScheduler : public QWidget {
    Q_OBJECT
public:
    ReminderScheduler(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    bool dialogShown() const { return m_dialogShown; }

private:
    void onReminders();
    void maybeShowDialog(const QList<ReminderSection>& sections);
    void followNotificationClicks();

    ProviderContainer& m_container;
    bool m_dialogShown = false;
};

}  // namespace borvik
