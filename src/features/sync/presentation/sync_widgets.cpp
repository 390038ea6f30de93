/*
 * Shows the state of syncing in a small badge, SyncIndicator, and in a Settings block,
 * SyncSettingsSection. Both read the status and counts from the container again in refresh(),
 * which runs once in the constructor and then on provider, language and theme changes. A tap on
 * the badge starts a sync or leads to Settings. The block sends its actions through run(), where
 * m_busy admits one at a time. Its failures panel loads separately, when the pending count or the
 * service changes.
 */
#include "features/sync/presentation/sync_widgets.h"

#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "core/state/provider.h"
#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "features/sync/presentation/sync_failures_view.h"
#include "features/sync/presentation/sync_view.h"
#include "features/sync/sync_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace {

// While the provider has no value yet, a default-built status stands in, so callers need no
// loading case.
SyncStatus currentStatus(ProviderContainer& container) {
    const AsyncValue<SyncStatus>& state = container.read(syncStatusProvider)->state();
    return state.valueOr(SyncStatus{});
}

// Until the provider has its own count, the one carried by the status is used.
qint64 currentPending(ProviderContainer& container, const SyncStatus& status) {
    const AsyncValue<qint64>& state = container.read(pendingChangesProvider)->state();
    return state.valueOr(status.pending);
}

}  // namespace


SyncIndicator::SyncIndicator(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("syncIndicator"));
    setMinimumSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    // Tab can reach the badge but a click does not focus it, so the ring drawn in paintEvent()
    // appears for keyboard users and not after a click.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleDescription(QStringLiteral("button"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(4);
    m_icon = new QLabel(this);
    m_spinner = new ProgressSpinner(18, 2.0, this);
    m_count = new QLabel(this);
    m_count->setStyleSheet(QStringLiteral("font-weight: 700;"));
    row->addStretch(1);
    row->addWidget(m_icon);
    row->addWidget(m_spinner);
    row->addWidget(m_count);
    row->addStretch(1);
    // The icon, spinner and count must exist by now, because refresh() writes to all three.
    refresh();
    auto refreshLater = [this] { refresh(); };
    // The listeners are registered with this widget as their owner, since their callback uses it.
    m_container.listen(syncStatusProvider, this, refreshLater);
    m_container.listen(pendingChangesProvider, this, refreshLater);
    m_container.listen(waitingChangesProvider, this, refreshLater);
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, refreshLater);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, refreshLater);
}

// isHidden() reports only whether the label itself was hidden, so the answer is right even before
// the window is on screen.
QString SyncIndicator::countText() const { return m_count->isHidden() ? QString() : m_count->text(); }

void SyncIndicator::refresh() {
    const SyncStatus status = currentStatus(m_container);
    const qint64 pending = currentPending(m_container, status);
    const SyncView view = badgeView(status, pending);
    const QColor color = toneColor(view.tone, AppTheme::current());
    m_text = view.text;
    m_icon->setPixmap(accountIconPixmap(view.icon, 22, color));
    // The icon and the spinner share one place, and exactly one of them is shown.
    m_icon->setVisible(!view.spinner);
    m_spinner->setColor(color);
    m_spinner->setVisible(view.spinner);
    const QString count = badgeCount(status, pending);
    m_count->setText(count);
    m_count->setVisible(!count.isEmpty());
    setToolTip(m_text);
    setAccessibleName(m_text);
}

void SyncIndicator::tap() {
    // Called from event handlers, and an exception must not pass through Qt's event loop, so it is
    // reported here.
    try {
        // Changes the service refused wait for the owner, not for another
        // sync: the badge leads to the list that says what to fix.
        const SyncStatus status = currentStatus(m_container);
        // Both conditions are needed: an error without refused entries falls through and starts
        // another sync.
        if (status.phase == SyncPhase::error && status.failed > 0) {
            m_container.read(routerProvider)->goNamed(QStringLiteral("settings"));
            return;
        }
        // The result is not waited for, so the catch below sees only what the call itself throws.
        m_container.read(syncControllerProvider)->syncNow();
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("sync indicator"));
    }
}

void SyncIndicator::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    // The badge acts on the press and does not wait for the release.
    tap();
}

void SyncIndicator::paintEvent(QPaintEvent*) {
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::current().colors.primary, 2));
    painter.setBrush(Qt::NoBrush);
    // A pen 2 wide is centred on its path, so an inset of 3 puts the stroke between 2 and 4 pixels
    // from the edge and nothing is clipped. At the minimum size of 48 the ring is 42 across.
    painter.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 12, 12);
}

void SyncIndicator::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widget.
    QWidget::keyPressEvent(event);
}

// Creates the child widgets with empty texts; refresh() fills them, apart from the failures panel,
// which sets its own.
SyncSettingsSection::SyncSettingsSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("syncSettingsSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(8);
    m_heading = new QLabel(this);
    m_heading->setProperty("textStyle", textStyleName(TextStyleRole::titleSmall));
    m_heading->setProperty("tone", QStringLiteral("primary"));
    layout->addWidget(m_heading);

    auto* status = new QHBoxLayout;
    status->setSpacing(12);
    m_icon = new QLabel(this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("syncStatusTitle"));
    m_subtitle = new QLabel(this);
    m_subtitle->setProperty("tone", QStringLiteral("variant"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_spinner = new ProgressSpinner(20, 2.5, this);
    m_syncButton = new QToolButton(this);
    m_syncButton->setObjectName(QStringLiteral("syncNow"));
    m_syncButton->setAutoRaise(true);
    m_syncButton->setIconSize(QSize(22, 22));
    connect(m_syncButton, &QToolButton::clicked, this, [this] { syncNow(); });
    status->addWidget(m_icon);
    status->addLayout(texts, 1);
    status->addWidget(m_spinner);
    status->addWidget(m_syncButton);
    layout->addLayout(status);

    m_offlineNote = new QLabel(this);
    m_offlineNote->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_offlineNote->setWordWrap(true);
    layout->addWidget(m_offlineNote);

    m_undoneNote = new QLabel(this);
    m_undoneNote->setObjectName(QStringLiteral("syncUndoneNote"));
    m_undoneNote->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_undoneNote->setWordWrap(true);
    layout->addWidget(m_undoneNote);

    m_waitingNote = new QLabel(this);
    m_waitingNote->setObjectName(QStringLiteral("syncWaitingNote"));
    m_waitingNote->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_waitingNote->setWordWrap(true);
    layout->addWidget(m_waitingNote);

    m_failures = new SyncFailuresPanel(
        [this] {
            // The local shared pointer keeps the service alive for the length of the call, even if
            // the provider is given another one.
            std::shared_ptr<SyncService> service = m_container.read(syncServiceProvider)->service;
            // Without a service there is nothing to ask. The empty page goes the normal way
            // through showPage(), which hides the panel.
            if (!service) return QtFuture::makeReadyFuture(FailurePage{});
            return service->failurePage(SyncFailuresPanel::kPageSize);
        },
        [this] { retryFailures(); }, this,
        [this](const SyncQueueRow& entry) {
            // This runs from a click in the list, so a failing lookup or opener is reported here
            // instead of being thrown into the event loop.
            try {
                // The opener is optional; while none is set, a click on a row does nothing.
                if (auto open = m_container.read(syncRecordOpenerProvider)->open) open(this, m_container, entry);
            } catch (...) {
                reportUncaughtAt(std::current_exception(), QStringLiteral("sync failures"));
            }
        });
    layout->addWidget(m_failures);
    // Fetches the first page; the two listeners below take care of later changes.
    m_failures->reload();
    // Loaded off the UI thread; shown only when the page differs.
    m_container.listen(pendingChangesProvider, m_failures, [this] { m_failures->reload(); });
    // A different service may report other failures, so the page shown for the previous one is
    // loaded again.
    m_container.listen(syncServiceProvider, m_failures, [this] { m_failures->reload(); });

    m_fullReload = new AppButton(QString(), this);
    m_fullReload->setObjectName(QStringLiteral("fullReload"));
    m_fullReload->setVariant(AppButton::Variant::outlined);
    layout->addWidget(m_fullReload, 0, Qt::AlignLeft);

    // Comes after the last child is created, because refresh() also sets up the full reload
    // button.
    refresh();
    auto refreshLater = [this] { refresh(); };
    m_container.listen(syncStatusProvider, this, refreshLater);
    m_container.listen(pendingChangesProvider, this, refreshLater);
    m_container.listen(waitingChangesProvider, this, refreshLater);
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, refreshLater);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, refreshLater);
    // refresh() does not touch the failures panel, so the panel needs its own connections, for the
    // language and for the theme colour in its title.
    connect(AppL10n::notifier(), &L10nNotifier::changed, m_failures, [this] { m_failures->retranslate(); });
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, m_failures, [this] { m_failures->retranslate(); });
}

QString SyncSettingsSection::statusText() const { return m_title->text(); }

// isVisibleTo() asks whether the note would show if the section did, so the text can be read while
// the section itself is hidden.
QString SyncSettingsSection::undoneText() const { return m_undoneNote->isVisibleTo(this) ? m_undoneNote->text() : QString(); }

QString SyncSettingsSection::waitingText() const {
    return m_waitingNote->isVisibleTo(this) ? m_waitingNote->text() : QString();
}

void SyncSettingsSection::refresh() {
    const SyncStatus status = currentStatus(m_container);
    const qint64 pending = currentPending(m_container, status);
    // The spinner is a separate widget here, which lets the icon go on telling whether changes are
    // pending during a sync.
    const SyncView view = sectionView(status, pending);
    const ThemeData& theme = AppTheme::current();
    m_heading->setText(texts::sync::heading());
    m_icon->setPixmap(accountIconPixmap(view.icon, 24, toneColor(view.tone, theme)));
    m_title->setText(view.text);
    m_subtitle->setText(status.lastSyncAt
                            ? texts::sync::last().arg(AppDate::dayTimeLabel(*status.lastSyncAt, AppL10n::of().localeName()))
                            : texts::sync::notYet());
    // m_busy covers the time when an action has begun but the status does not say syncing, as well
    // as syncs that were started elsewhere and show only in the status.
    const bool spinning = m_busy || status.phase == SyncPhase::syncing;
    m_spinner->setVisible(spinning);
    // The button gives way to the spinner, so a sync cannot be started from it while one is
    // running.
    m_syncButton->setVisible(!spinning);
    m_syncButton->setIcon(accountIconOf(AccountIcon::sync, theme.colors.onSurfaceVariant));
    m_syncButton->setToolTip(texts::sync::syncNow());
    m_offlineNote->setText(texts::sync::offlineNote());
    m_offlineNote->setVisible(status.phase == SyncPhase::offline);
    // Runs started by the timers say nothing themselves: the seller whose
    // change went back reads why here.
    m_undoneNote->setText(texts::sync::undoneForRole(status.undone));
    // The colour is fixed in the style sheet, so it follows a new theme only because refresh()
    // runs on themeChanged.
    m_undoneNote->setStyleSheet(QStringLiteral("color: %1;").arg(toneColor(SyncView::Tone::debt, theme).name()));
    m_undoneNote->setVisible(status.undone > 0);
    // Another user's changes on this computer are neither this user's to
    // send nor lost: they wait for that user.
    const qint64 waiting = m_container.read(waitingChangesProvider)->state().valueOr(0);
    m_waitingNote->setText(texts::sync::waitingForOthers(waiting));
    m_waitingNote->setVisible(waiting > 0);
    m_fullReload->setLabel(texts::sync::fullReload());
    m_fullReload->setIcon(accountIconOf(AccountIcon::cloudDownload, theme.colors.primary));
    // During a run the button holds an empty action. Each change of m_busy must therefore be
    // followed by refresh(), or the button would keep the wrong one.
    m_fullReload->setAction(m_busy ? std::function<void()>() : [this] { confirmFullReload(); });
}

// Runs one action and reports how it ended. The action is a function and not a future, so nothing
// is started when the section is busy.
void SyncSettingsSection::run(const std::function<QFuture<SyncOutcome>()>& action) {
    // A second request during a run is dropped, not queued.
    if (m_busy) return;
    // Set before refresh(), which reads it to show the spinner.
    m_busy = true;
    refresh();
    // A sync that ran reports its own errors in its outcome; a failure of the
    // call itself is a fault, for the error reporter.
    runWrite<SyncOutcome>(
        this, action,
        [this](const SyncOutcome& outcome) {
            // Cleared before refresh(), which would otherwise leave the spinner on and the full
            // reload button without its action.
            m_busy = false;
            refresh();
            // Only one message is shown, the most serious first. No error but 2 forbidden and 5
            // applied reports the 2; with none forbidden, 5 applied and 3 pulled report 8 entries.
            if (outcome.error) AppSnackbar::error(this, texts::sync::error());
            else if (outcome.forbidden > 0) AppSnackbar::error(this, texts::sync::undoneForRole(outcome.forbidden));
            else AppSnackbar::success(this, texts::sync::entriesSynced(outcome.applied + outcome.pulled));
        },
        [this](const std::exception_ptr& error) {
            // Without this reset a single failed call would make run() ignore each later request.
            m_busy = false;
            refresh();
            reportUncaughtAt(error, QStringLiteral("sync section"));
        });
}

void SyncSettingsSection::syncNow() {
    run([this] { return m_container.read(syncControllerProvider)->syncNow(); });
}

// Called by the retry button of the failures panel; it shares m_busy with the other actions.
void SyncSettingsSection::retryFailures() {
    run([this] { return m_container.read(syncControllerProvider)->retryFailures(); });
}

void SyncSettingsSection::confirmFullReload() {
    // Avoids asking a question whose answer would be dropped. run() checks m_busy again once the
    // user has confirmed, as another action may have begun by then.
    if (m_busy) return;
    askFirst(this, {texts::sync::fullReload(), texts::sync::fullReloadMessage(), texts::sync::confirm()},
             [this] { run([this] { return m_container.read(syncControllerProvider)->fullReload(); }); });
}

}  // namespace borvik

#include "moc_sync_widgets.cpp"
