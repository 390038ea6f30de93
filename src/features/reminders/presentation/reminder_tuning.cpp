/*
 * Two Settings widgets that let the user steer the booked reminders. Neither holds a setting of
 * its own: a click starts a write, the write is followed by a new booking, and refresh() paints
 * the controls from what the providers hold. ReminderTuning offers the chips and the overdue
 * switch; ReminderSwitch turns the flag itself on and off through switchTo(). They meet in
 * reminderNotificationsEnabledProvider: switchTo() invalidates it, and both widgets listen to it,
 * so switching the flag also shows or hides the tuning rows.
 */
#include "features/reminders/presentation/reminder_tuning.h"

#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "data/local/settings_store.h"
#include "features/reminders/reminder_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "features/root/root_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/settings_texts.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/frame_tile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::reminders;

// This list fixes three things at once: which chips exist, their order on screen and their
// position in m_chips.
const QList<int>& ReminderTuning::offsets() {
    static const QList<int> days = {0, 1, 3, 7};
    return days;
}

// Builds the controls without texts or states. retranslate() and refresh() come last because both
// go through chip() and m_repeatTile, which must exist by then.
ReminderTuning::ReminderTuning(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("reminderTuning"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_heading = makeFrameHeading(QString(), this);
    column->addWidget(m_heading);

    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(16, 0, 16, 4);
    chips->setSpacing(8);
    for (int offset : offsets()) {
        auto* chip = new QPushButton(this);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setObjectName(QStringLiteral("daysBeforeChip%1").arg(offset));
        // Qt has already flipped a checkable button when clicked arrives, so the refresh puts the
        // chip back to the stored set before the write begins. setChecked() does not emit clicked,
        // so refresh() can't start another write.
        connect(chip, &QPushButton::clicked, this, [this, offset] {
            // The chips show the set, not their own clicks: the last day left
            // stays on. The booking follows the write.
            refresh();
            runGuarded(QStringLiteral("remind days before"), [&] {
                // The page can be closed while the write is running, so the widget is tested again
                // before its container is used for the booking.
                QPointer<ReminderTuning> self(this);
                thenOn(m_container.read(reminderDaysBeforeProvider)->toggle(offset), this, [self](QFuture<void>) {
                    if (self) rebookInBackground(self->m_container);
                });
            });
        });
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_repeatTile = new FrameTile(std::nullopt, QString(), this);
    m_repeat = new QCheckBox;
    m_repeat->setObjectName(QStringLiteral("repeatOverdueSwitch"));
    m_repeatTile->setTrailing(m_repeat);
    // Listens to clicked rather than toggled: refresh() also sets the check mark, and that must
    // not count as a choice to be stored.
    connect(m_repeat, &QCheckBox::clicked, this, [this](bool on) {
        runGuarded(QStringLiteral("remind overdue every day"), [&] {
            QPointer<ReminderTuning> self(this);
            thenOn(m_container.read(reminderRepeatOverdueProvider)->set(on), this, [self](QFuture<void> written) {
                // Waiting on the finished future rethrows a failed write, which is reported here.
                // The booking runs in either case.
                try {
                    written.waitForFinished();
                } catch (...) {
                    reportUncaughtAt(std::current_exception(), QStringLiteral("save pref_remind_repeat_overdue"));
                }
                if (self) rebookInBackground(self->m_container);
            });
        });
    });
    column->addWidget(m_repeatTile);

    // The first provider decides whether the rows are visible, the other two what they show.
    // refresh() reads all three, so one handler serves each change.
    for (const ProviderBase* holder : std::initializer_list<const ProviderBase*>{
             &reminderNotificationsEnabledProvider, &reminderDaysBeforeProvider, &reminderRepeatOverdueProvider}) {
        m_container.listen(*holder, this, [this] { refresh(); });
    }
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ReminderTuning::retranslate);
    retranslate();
    refresh();
}

// m_chips runs parallel to offsets(): chip(3) finds index 2 and returns the third button. A day
// that has no chip, such as 2, gives index -1 and so nullptr.
QPushButton* ReminderTuning::chip(int offset) const {
    const qsizetype at = offsets().indexOf(offset);
    return at < 0 ? nullptr : m_chips[at];
}

void ReminderTuning::refresh() {
    const auto& enabled = m_container.read(reminderNotificationsEnabledProvider)->state();
    // Off until the flag is read as on; a failed read is off too.
    setVisible(enabled.hasValue() && !enabled.hasError() && *enabled.value());
    // Days in the set that have no chip are passed over here; they neither show nor get removed.
    const QSet<int> days = m_container.read(reminderDaysBeforeProvider)->state();
    for (int offset : offsets()) chip(offset)->setChecked(days.contains(offset));
    m_repeat->setChecked(m_container.read(reminderRepeatOverdueProvider)->state());
}

void ReminderTuning::retranslate() {
    m_heading->setText(t::howManyDaysBefore());
    for (int offset : offsets()) chip(offset)->setText(offset == 0 ? t::onTheDueDate() : t::daysBefore(offset));
    m_repeatTile->setTitle(t::repeatOverdue());
}

// The switch starts disabled and unchecked, and stays so until ensureReady() has answered. That
// answer arrives later, so the constructor paints once without it and the callback paints again.
ReminderSwitch::ReminderSwitch(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("notificationSwitch"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tile = new FrameTile(FrameIcon::bell, QString(), this);
    m_switch = new QCheckBox;
    m_switch->setObjectName(QStringLiteral("dailyReminderSwitch"));
    m_switch->setEnabled(false);  // until the service is known to be ready
    m_tile->setTrailing(m_switch);
    column->addWidget(m_tile);
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) {
        runGuarded(QStringLiteral("daily reminder"), [&] {
            // refresh() enables the switch again once the whole chain has ended. After a failure
            // it also takes the check mark back to the flag as the provider holds it.
            m_switch->setEnabled(false);  // one change at a time
            QPointer<ReminderSwitch> self(this);
            whenDone(switchTo(m_container, on), this, [self](QFuture<void>& done) {
                try {
                    done.waitForFinished();
                } catch (...) {
                    reportUncaughtAt(std::current_exception(), QStringLiteral("save reminder_notifications"));
                }
                if (self) self->refresh();
            });
        });
    });
    m_container.listen(reminderNotificationsEnabledProvider, this, [this] { refresh(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ReminderSwitch::retranslate);
    retranslate();
    refresh();
    runGuarded(QStringLiteral("notifications ready"), [&] {
        QPointer<ReminderSwitch> self(this);
        whenDone(m_container.read(localNotificationsProvider)->ensureReady(), this, [self](QFuture<bool>& ready) {
            // A failed start of the service throws from result() and leaves this false, the same
            // as a plain "not ready".
            bool isReady = false;
            try {
                isReady = ready.result();
            } catch (...) {
            }
            if (!self) return;
            self->m_ready = isReady;
            // The subtitle depends on m_ready too, so the texts are set again along with the
            // state.
            self->retranslate();
            self->refresh();
        });
    });
}

// The order matters: the flag is written first, and only then is its provider invalidated, so that
// the next read finds the new value before the booking starts. Each step returns a future of its
// own, and unwrapOn() flattens them, so the caller's future ends with the last booking and not
// with the write. The steps hang on the container, not on a widget, and go on when the Settings
// page is closed.
QFuture<void> ReminderSwitch::switchTo(ProviderContainer& container, bool on) {
    ProviderContainer* root = &container;
    return unwrapOn(
        thenOn(container.read(settingsStoreProvider)
                   ->write(QStringLiteral("reminder_notifications"), on ? QStringLiteral("1") : QStringLiteral("0")),
               &container,
               [root, on] {
                   root->invalidate(reminderNotificationsEnabledProvider);
                   if (on) return rebookReminders(*root, AppL10n::of().kind());
                   // Off: the morning plan and the dates go; the bills' hour
                   // reminders are booked again, as they are whatever the switch.
                   return unwrapOn(thenOn(root->read(reminderNotificationsProvider)->cancelAll(), root,
                                          [root] { return rebookReminders(*root, AppL10n::of().kind()); }),
                                   root);
               }),
        &container);
}

// Both the service and the flag must agree: a stored "on" with m_ready false shows as off and
// disabled. While the flag is being read again the switch stays disabled, and the provider's next
// change brings it back.
void ReminderSwitch::refresh() {
    const auto& enabled = m_container.read(reminderNotificationsEnabledProvider)->state();
    const QSignalBlocker block(m_switch);
    // Off until the flag is read as on, and always off without the service.
    m_switch->setChecked(m_ready && enabled.hasValue() && !enabled.hasError() && *enabled.value());
    m_switch->setEnabled(m_ready && !enabled.isLoading());
}

void ReminderSwitch::retranslate() {
    m_tile->setTitle(texts::settings::dailyReminder());
    m_tile->setSubtitle(m_ready ? t::channelDescription() : texts::settings::notificationsUnavailable());
}

}  // namespace borvik

#include "moc_reminder_tuning.cpp"
