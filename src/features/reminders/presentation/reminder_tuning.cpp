#include "features/reminders/presentation/reminder_tuning.h"

#include "core/state/uncaught_errors.h"
#include "features/reminders/reminder_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "shared/widgets/frame_tile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::reminders;

const QList<int>& ReminderTuning::offsets() {
    static const QList<int> days = {0, 1, 3, 7};
    return days;
}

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
        connect(chip, &QPushButton::clicked, this, [this, offset] {
            // The chips show the set, not their own clicks: the last day left
            // stays on. The booking follows the write.
            refresh();
            runGuarded(QStringLiteral("remind days before"), [&] {
                QPointer<ReminderTuning> self(this);
                m_container.read(reminderDaysBeforeProvider)->toggle(offset).then(this, [self](QFuture<void>) {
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
    connect(m_repeat, &QCheckBox::clicked, this, [this](bool on) {
        runGuarded(QStringLiteral("remind overdue every day"), [&] {
            QPointer<ReminderTuning> self(this);
            m_container.read(reminderRepeatOverdueProvider)->set(on).then(this, [self](QFuture<void> written) {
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

    for (const ProviderBase* holder : std::initializer_list<const ProviderBase*>{
             &reminderNotificationsEnabledProvider, &reminderDaysBeforeProvider, &reminderRepeatOverdueProvider}) {
        m_container.listen(*holder, this, [this] { refresh(); });
    }
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ReminderTuning::retranslate);
    retranslate();
    refresh();
}

QPushButton* ReminderTuning::chip(int offset) const {
    const qsizetype at = offsets().indexOf(offset);
    return at < 0 ? nullptr : m_chips[at];
}

void ReminderTuning::refresh() {
    const auto& enabled = m_container.read(reminderNotificationsEnabledProvider)->state();
    // Off until the flag is read as on; a failed read is off too.
    setVisible(enabled.hasValue() && !enabled.hasError() && *enabled.value());
    const QSet<int> days = m_container.read(reminderDaysBeforeProvider)->state();
    for (int offset : offsets()) chip(offset)->setChecked(days.contains(offset));
    m_repeat->setChecked(m_container.read(reminderRepeatOverdueProvider)->state());
}

void ReminderTuning::retranslate() {
    m_heading->setText(t::howManyDaysBefore());
    for (int offset : offsets()) chip(offset)->setText(offset == 0 ? t::onTheDueDate() : t::daysBefore(offset));
    m_repeatTile->setTitle(t::repeatOverdue());
}

}  // namespace borvik

#include "moc_reminder_tuning.cpp"
