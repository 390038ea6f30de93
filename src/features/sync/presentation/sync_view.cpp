/*
 * Maps a sync status and a pending count to what the badge and the Settings block show. The
 * functions keep no state: both views share byPending() for an idle status, and sectionView()
 * differs from badgeView() only while syncing. The view carries a tone, not a colour, so a caller
 * resolves it through toneColor() with the theme of the moment.
 */
#include "features/sync/presentation/sync_view.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "l10n/texts/sync_texts.h"

namespace borvik {

namespace {

SyncView byPending(qint64 pending) {
    if (pending == 0) return {AccountIcon::cloudDone, SyncView::Tone::advance, texts::sync::synced()};
    return {AccountIcon::cloudUpload, SyncView::Tone::warning, texts::sync::pending(pending)};
}

}  // namespace

SyncView badgeView(const SyncStatus& status, qint64 pending) {
    switch (status.phase) {
    case SyncPhase::syncing: return {AccountIcon::sync, SyncView::Tone::primary, texts::sync::syncing(), true};
    case SyncPhase::error: return {AccountIcon::errorOutline, SyncView::Tone::debt, texts::sync::error()};
    case SyncPhase::offline: return {AccountIcon::cloudOff, SyncView::Tone::outline, texts::sync::offline()};
    // Idle says nothing by itself, so the pending count decides.
    case SyncPhase::idle: break;
    }
    return byPending(pending);
}

SyncView sectionView(const SyncStatus& status, qint64 pending) {
    if (status.phase != SyncPhase::syncing) return badgeView(status, pending);
    // Syncing with 3 pending gives the upload icon in the warning tone with the syncing text, and
    // spinner stays false.
    SyncView view = byPending(pending);
    view.text = texts::sync::syncing();
    return view;
}

QColor toneColor(SyncView::Tone tone, const ThemeData& theme) {
    const BalanceColors ledger = BalanceColors::of(theme);
    switch (tone) {
    case SyncView::Tone::primary: return theme.colors.primary;
    case SyncView::Tone::debt: return ledger.debtColor();
    case SyncView::Tone::outline: return theme.colors.outline;
    case SyncView::Tone::advance: return ledger.advanceColor();
    case SyncView::Tone::warning: break;
    }
    return ledger.warningColor();
}

QString badgeCount(const SyncStatus& status, qint64 pending) {
    // The count comes before the error mark: an error with 5 pending shows "5", and "!" appears
    // only when nothing is pending.
    if (pending > 0) return QString::number(pending);
    if (status.phase == SyncPhase::error) return QStringLiteral("!");
    return {};
}

}  // namespace borvik
