#pragma once

#include "core/state/provider.h"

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

}  // namespace borvik
