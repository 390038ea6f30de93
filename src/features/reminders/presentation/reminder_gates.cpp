/*
 * Wraps the app's content in two widgets that keep the reminder notifications booked, and shows a
 * dialog of what is due. ReminderBoot rebooks once, as soon as there is a session.
 * ReminderScheduler rebooks whenever the reminders or one of three other sources change, opens the
 * dialog at most once in its life, and leads clicks on notifications to the reminders. Each widget
 * both listens and posts a first call to the event loop, because the value it waits for may
 * already be there.
 */
#include "features/reminders/presentation/reminder_gates.h"

#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "core/utils/money.h"
#include "features/auth/session_providers.h"
#include "features/reminders/reminder_labels.h"
#include "features/reminders/reminder_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/shared_texts.h"
#include "platform/desktop_notifier.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/window_manager.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/overlay_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace borvik {

namespace t = texts::reminders;

namespace {

// Without margins the gate takes no room of its own. Adding the child to the layout also makes the
// gate its parent, so the child is destroyed with it.
void holdChild(QWidget* gate, QWidget* child) {
    auto* layout = new QVBoxLayout(gate);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

}  // namespace

QStringList todayReminderLines(const QList<ReminderSection>& sections, L10nKind kind) {
    QStringList lines;
    for (const ReminderSection& s : sections) {
        // Empty sections get no line, so the result can be shorter than the list of sections, or
        // empty.
        if (s.count() == 0) continue;
        lines.append(reminderGroupName(s.group, kind) + QStringLiteral(": ") + QString::number(s.count()) +
                     QStringLiteral(" — ") + Money::formatWithSuffix(s.total(), texts::shared::currencySuffix.in(kind)));
    }
    return lines;
}

// Items that are only coming soon don't count: 2 overdue and 5 soon give 2. maybeShowDialog() uses
// this to stay quiet when nothing is due yet.
qint64 dueNowCount(const QList<ReminderSection>& sections) {
    qint64 count = 0;
    for (const ReminderSection& s : sections) {
        if (s.group != ReminderGroup::soon) count += s.count();
    }
    return count;
}

// True only for the button that opens the list. Closing the dialog without an answer counts as
// false, the same as the close button.
QFuture<bool> TodayRemindersDialog::show(QWidget* anchor, const QList<ReminderSection>& sections) {
    return andThen(OverlayRoute::present<bool>(anchor, new TodayRemindersDialog(sections), OverlayRoute::Kind::dialog),
                   [](std::optional<bool> answer) { return answer.value_or(false); });
}

TodayRemindersDialog::TodayRemindersDialog(const QList<ReminderSection>& sections, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("todayRemindersDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    auto* title = new QLabel(t::dialogTitle(), this);
    title->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
    layout->addWidget(title);
    for (const QString& line : todayReminderLines(sections, AppL10n::of().kind())) {
        auto* label = new QLabel(line, this);
        // Shown as written; by default a label would guess whether its text is markup.
        label->setTextFormat(Qt::PlainText);
        label->setProperty("textStyle", textStyleName(TextStyleRole::bodyLarge));
        layout->addWidget(label);
    }
    m_close = new AppButton(t::close(), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setVariant(AppButton::Variant::text);
    // The route is looked up at the press, since the dialog is built before it is put into one.
    m_close->setAction([this] { OverlayRoute::of(this)->finish(false); });
    m_open = new AppButton(t::openList(), this);
    m_open->setObjectName(QStringLiteral("openListButton"));
    m_open->setAction([this] { OverlayRoute::of(this)->finish(true); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    buttons->addWidget(m_open);
    layout->addSpacing(8);
    layout->addLayout(buttons);
}

ReminderBoot::ReminderBoot(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("reminderBoot"));
    holdChild(this, child);
    m_container.listen(currentSessionProvider, this, [this] { rebookOnce(); });
    QTimer::singleShot(0, this, [this] { rebookOnce(); });
}

void ReminderBoot::rebookOnce() {
    if (m_done) return;
    // Checked before m_done is set, so a start without a session doesn't use up the single run.
    if (!m_container.read(currentSessionProvider)->has_value()) return;  // a later sign-in tries again
    m_done = true;
    rebookInBackground(m_container);
}

ReminderScheduler::ReminderScheduler(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("reminderScheduler"));
    holdChild(this, child);
    m_container.listen(remindersProvider, this, [this] { onReminders(); });
    for (const ProviderBase* holder : std::initializer_list<const ProviderBase*>{
             &scheduledPaymentsProvider, &borrowingsProvider, &datedItemsProvider}) {
        // These sources only rebook; the dialog depends on the reminders alone.
        m_container.listen(*holder, this, [this] { rebookInBackground(m_container); });
    }
    // The first value may already be there when the shell is built.
    QTimer::singleShot(0, this, [this] { onReminders(); });
    followNotificationClicks();
}

void ReminderScheduler::followNotificationClicks() {
    EngineContext* context = nullptr;
    try {
        // Kept as a plain pointer and used again at each click, so the context has to outlive this
        // widget.
        context = m_container.read(engineContextProvider).get();
    } catch (const std::logic_error&) {
        return;  // no host (a preview): nothing is shown on the desktop
    }
    DesktopNotifier* notifier = context ? context->plugins().get<DesktopNotifier>() : nullptr;
    if (!notifier) return;
    // A click on a reminder brings the window up, from the tray too, on the reminders.
    connect(notifier, &DesktopNotifier::activated, this, [this, context](int) {
        if (auto* window = context->plugins().get<WindowManager>()) {
            // Shown before it is focused, as a hidden window can't take the focus.
            window->show();
            window->focus();
        }
        if (auto router = m_container.read(routerProvider)) router->goNamed(QStringLiteral("reminders"));
    });
}

void ReminderScheduler::onReminders() {
    // Done on each change, even when there are no sections or the stream is in error; only the
    // dialog needs some.
    rebookInBackground(m_container);
    const auto& state = m_container.read(remindersProvider)->state();
    // A stream in error keeps the sections it had; one that never gave any shows nothing.
    if (const auto& sections = state.value(); sections && !sections->isEmpty()) maybeShowDialog(*sections);
}

void ReminderScheduler::maybeShowDialog(const QList<ReminderSection>& sections) {
    // With the dialog switched off m_dialogShown stays false, so a later change of the reminders
    // can still open it once it is switched on.
    if (m_dialogShown || !*m_container.read(reminderDialogProvider)) return;
    if (dueNowCount(sections) == 0) return;
    // Set before the dialog is posted, so that a second change arriving in between doesn't post
    // another.
    m_dialogShown = true;
    QPointer<ReminderScheduler> self(this);
    // Opened on a later turn of the event loop and not from inside the listener. The sections are
    // copied, so the dialog shows them as they were when it was decided on.
    QTimer::singleShot(0, this, [self, sections] {
        if (!self) return;
        thenOn(TodayRemindersDialog::show(self, sections), self, [self](bool open) {
            // Checked again, because the scheduler may be gone by the time the dialog is answered.
            if (open && self) {
                if (auto router = self->m_container.read(routerProvider)) router->goNamed(QStringLiteral("reminders"));
            }
        });
    });
}

}  // namespace borvik

#include "moc_reminder_gates.cpp"
