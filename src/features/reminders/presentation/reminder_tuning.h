#pragma once

#include "core/state/provider.h"

#include <QFuture>
#include <QList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace borvik {

class FrameTile;

/**
 * The Settings rows that steer the morning reminder: the days before a due
 * date it counts (on the day, 1, 3 and 7 days before) and whether overdue
 * parts are counted every day. Shown only while the operating system books
 * the reminders; each change is stored, then the reminders are booked again.
 */
class ReminderTuning : public QWidget {
    Q_OBJECT
public:
    explicit ReminderTuning(ProviderContainer& container, QWidget* parent = nullptr);

    // The offsets the chips stand for, in their order.
    static const QList<int>& offsets();
    QPushButton* chip(int offset) const;
    QCheckBox* repeatSwitch() const { return m_repeat; }

private:
    void refresh();
    void retranslate();

    ProviderContainer& m_container;
    QLabel* m_heading;
    QList<QPushButton*> m_chips;
    FrameTile* m_repeatTile;
    QCheckBox* m_repeat;
};

/**
 * The Settings switch "Daily reminder": enabled where the desktop's
 * notification service is ready, showing and writing the flag
 * "reminder_notifications". Turning it on books the reminders; turning it
 * off clears every booked one. Where there is no such service it stays off
 * and disabled, with the note that the app reminds when it opens.
 */
class ReminderSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ReminderSwitch(ProviderContainer& container, QWidget* parent = nullptr);

    QCheckBox* toggle() const { return m_switch; }

    // Writes the flag, then books the reminders (on) or clears them (off).
    static QFuture<void> switchTo(ProviderContainer& container, bool on);

private:
    void refresh();
    void retranslate();

    ProviderContainer& m_container;
    FrameTile* m_tile;
    QCheckBox* m_switch;
    bool m_ready = false;
};

}  // namespace borvik
