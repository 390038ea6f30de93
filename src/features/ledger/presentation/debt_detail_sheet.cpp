/*
 * Shows one debt as a sheet and redraws it when the data behind it changes. The constructor drops
 * the cached entry, listens to two providers keyed by the debt's id and draws at once; render()
 * then picks the loading, error, missing or found state and swaps the single content widget.
 * renderBody() builds the found state from top to bottom and also stores m_debt and m_canCancel,
 * which edit() and cancelEntry() check before they act. A saved edit invalidates the entry, so the
 * new figures arrive through the same listener, while a cancelled entry closes the sheet.
 */
#include "features/ledger/presentation/debt_detail_sheet.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "domain/entities/schedule_fit.h"
#include "features/auth/session_providers.h"
#include "features/ledger/ledger_controller.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/lost_edit_providers.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/lost_edit_view.h"
#include "shared/widgets/menu_placement.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/status_chip.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

// The sheet is created without a parent and handed to OverlayRoute, which presents it for the
// anchor. The future carries an optional, so a caller has to handle an empty result as well as
// true or false.
QFuture<std::optional<bool>> DebtDetailSheet::show(QWidget* anchor, ProviderContainer& container,
                                                   const QString& debtId) {
    return OverlayRoute::present<bool>(anchor, new DebtDetailSheet(container, debtId), OverlayRoute::Kind::sheet);
}

DebtDetailSheet::DebtDetailSheet(ProviderContainer& container, QString debtId, QWidget* parent)
    : QWidget(parent), m_container(container), m_id(std::move(debtId)) {
    setObjectName(QStringLiteral("debtDetailSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 12, 20, 24);
    setMinimumWidth(420);
    // Each opening reads the entry afresh.
    m_container.invalidate(debtDetailProvider(m_id));
    // Covers the first load and later invalidations: every change of the entry's state goes
    // through render(), which reads the provider again and takes nothing from the callback.
    m_container.listen(debtDetailProvider(m_id), this, [this] { render(); });
    // An edit of this debt that the sync did not keep is shown here too, while the sheet is open.
    // The sync has then written the service's row, and applying the edit again writes another:
    // the entry is read again, so the figures beside the note are the debt's as it now stands.
    m_container.listen(recordLostEditsProvider(m_id), this, [this] {
        m_container.invalidate(debtDetailProvider(m_id));
        // Drawn here as well because the lost edits come from a provider of their own:
        // renderBody() reads them, and the listener above is registered for the entry alone.
        render();
    });
    // Draws whatever state the provider has now, so the sheet has content before the first change
    // is reported.
    render();
}

// Each call rebuilds the content from nothing. m_content holds the one widget on show, and the
// branches below have to replace it.
void DebtDetailSheet::render() {
    if (m_content) {
        m_column->removeWidget(m_content);
        // Taken out of the layout first, so the old and new content do not share the column until
        // the event loop deletes the old one. Deletion is deferred because a redraw may start from
        // a handler that belongs to a child of the old content.
        m_content->deleteLater();
    }
    // The menu button lives inside the old content, so the pointer is cleared with it; only the
    // found state sets it again.
    m_menu = nullptr;
    const auto& state = m_container.read(debtDetailProvider(m_id))->state();
    // The order of the tests matters. An error counts only when there is no value, so a failed
    // reload keeps showing the entry already read. The value is itself an optional: no outer value
    // means still loading, an empty inner one means the debt was not found.
    if (state.hasError() && !state.hasValue()) {
        m_state = QStringLiteral("error");
        m_content = EmptyState::error(describeFailure(state.error()), this);
        m_content->setFixedHeight(200);
    } else if (!state.hasValue()) {
        m_state = QStringLiteral("loading");
        m_content = new QWidget(this);
        auto* box = new QVBoxLayout(m_content);
        box->addWidget(new ProgressSpinner(28, 2.5, m_content), 0, Qt::AlignCenter);
        m_content->setFixedHeight(200);
    } else if (!state.value()->has_value()) {
        m_state = QStringLiteral("missing");
        m_content = new EmptyState(AppIcon::receipt, t::nothingHereYet(), {}, {}, {}, this);
        m_content->setFixedHeight(160);
    } else {
        m_state = QStringLiteral("found");
        // The first star opens the loaded state's value, the second the entry inside it; the
        // branches above have ruled out both being empty. The return skips the addWidget below,
        // since renderBody() adds its scroll area itself.
        renderBody(**state.value());
        return;
    }
    m_column->addWidget(m_content);
}

void DebtDetailSheet::renderBody(const DebtWithAllocations& entry) {
    const Debt& debt = entry.debt;
    // Kept as a copy because edit() runs later, from the menu, when the entry passed in here may
    // be gone.
    m_debt = debt;
    const ColorScheme& c = AppTheme::current().colors;
    const QString locale = activeLocaleTag();
    const bool owner = *m_container.read(isOwnerProvider);
    // Any payment rules out cancelling: 50,000 of 50,000 remaining allows it, 49,999 does not. The
    // flag is worked out again on each found render, so a payment that arrives while the sheet is
    // open also removes the menu item.
    m_canCancel = debt.amount == debt.remaining && debt.status != DebtStatus::cancelled && owner;

    QScrollArea* scroll = makeScrollBody(nullptr, this);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    m_menu = new IconButton(AppIcon::moreVert, QString(), {}, body);
    m_menu->setObjectName(QStringLiteral("debtMenu"));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_menu);
    // The data strings are fixed keys, so an action can be recognised whatever language its text
    // is in.
    menu->addAction(t::edit(), this, [this] { edit(); })->setData(QStringLiteral("edit"));
    if (m_canCancel) menu->addAction(t::cancelEntryItem(), this, [this] { cancelEntry(); })->setData(QStringLiteral("cancel"));
    setMenuInsideWindow(m_menu, menu);
    // A debt without a label of its own is titled by the name of its kind.
    col->addWidget(new SheetHandle(debt.label().value_or(debtKindName(debt.kind, AppL10n::of())), m_menu, body));
    // While the lost edits are loading, or if they failed to load, the list is empty and the sheet
    // shows no note about them.
    const QList<LostEdit> lost =
        m_container.read(recordLostEditsProvider(m_id))->state().value().value_or(QList<LostEdit>());
    auto lostEdits = m_container.read(lostEditsControllerProvider);
    // The block needs the controller for its two actions, so without one it is left out. Both
    // callbacks hold their own copy of lostEdits, as they run after this function has returned.
    if (lostEdits && !lost.isEmpty()) {
        col->addWidget(lostEditsBlock(
            lost, [lostEdits](const LostEdit& shown) { return lostEdits->reapply(shown); },
            [lostEdits](const QString& id) { return lostEdits->dismiss(id); }, body));
    }

    auto* remaining = makeLabel(Money::formatWithSuffix(debt.remaining, texts::shared::currencySuffix()),
                                "headlineMedium", body);
    remaining->setObjectName(QStringLiteral("remainingAmount"));
    remaining->setStyleSheet(QStringLiteral("font-weight: 700;"));
    col->addWidget(remaining);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    if (debt.kind == DebtKind::qemdo) {
        auto* word = makeLabel(t::creditKindWord(), "labelMedium", body);
        word->setProperty("tone", QStringLiteral("primary"));
        chips->addWidget(word);
    }
    chips->addWidget(new DebtStatusChip(debt.status, body));
    // Cancelled and settled debts get no such chip, whatever their due date. The days are negated
    // for it: -3 days until due becomes 3, 5 days until due becomes -5, and a missing count
    // becomes 0.
    if (debt.dueDate && (debt.status == DebtStatus::open || debt.status == DebtStatus::partial)) {
        auto* overdue = new OverdueChip(int(-debt.daysUntilDue(Clock::today()).value_or(0)), body);
        overdue->setObjectName(QStringLiteral("overdueChip"));
        chips->addWidget(overdue);
    }
    chips->addStretch(1);
    col->addLayout(chips);

    col->addWidget(new DetailField(texts::shared::amountLabel(), Money::format(debt.amount), body));
    // With nothing paid this field would repeat the amount above it. For 90,000 with 50,000
    // remaining the difference is 40,000, so it is shown.
    if (debt.amount - debt.remaining > 0) {
        auto* field = new DetailField(t::remaining(), Money::format(debt.remaining), body);
        field->setObjectName(QStringLiteral("remainingField"));
        col->addWidget(field);
    }
    col->addWidget(new DetailField(t::date(), AppDate::day(debt.debtDate, locale), body));
    col->addWidget(new DetailField(t::dueDate(), debt.dueDate ? AppDate::day(*debt.dueDate, locale) : t::noDueDate(),
                                   body));
    if (debt.description && !debt.description->trimmed().isEmpty()) {
        col->addWidget(new DetailField(t::description(), *debt.description, body));
    }

    if (debt.hasSchedule()) {
        col->addWidget(makeLabel(t::paymentSchedule(), "titleSmall", body));
        const QDate today = Clock::today();
        // Progress is computed from the paid sum, amount less remaining, and not stored per
        // instalment: 90,000 with 50,000 remaining hands fillSchedule 40,000 to spread over the
        // parts.
        for (const InstallmentProgress& progress : fillSchedule(debt.installments, debt.amount - debt.remaining)) {
            const bool paid = progress.isPaid();
            // A paid part does not count as overdue, even when its date has passed, so the two
            // properties are not both true on one line.
            const bool overdue = !paid && progress.installment.isOverdue(today);
            auto* line = new QWidget(body);
            line->setObjectName(QStringLiteral("scheduleLine"));
            line->setProperty("paid", paid);
            line->setProperty("partial", progress.isPartial());
            line->setProperty("overdue", overdue);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 4, 0, 4);
            auto* icon = new QLabel(line);
            const QColor tone = paid ? c.primary : (overdue ? c.error : c.onSurfaceVariant);
            // Three glyphs for three stages: a check when paid, an empty circle while less than 1
            // has been paid, a clock for anything between.
            const AppIcon glyph = paid ? AppIcon::checkCircleOutline
                                       : (progress.paid < 1 ? AppIcon::circleOutline : AppIcon::schedule);
            icon->setPixmap(appIconPixmap(glyph, 18, tone, devicePixelRatioF()));
            row->addWidget(icon);
            auto* day = makeLabel(AppDate::day(progress.installment.dueDate, locale), "bodyMedium", line);
            if (overdue) day->setProperty("tone", QStringLiteral("error"));
            row->addWidget(day, 1);
            // A part of 30,000 with 10,000 paid shows 20,000 left beside its full amount.
            if (progress.isPartial()) {
                row->addWidget(makeLabel(
                    t::left() + u' ' + Money::format(progress.installment.amount - progress.paid), "labelSmall", line));
            }
            auto* amount = makeLabel(Money::format(progress.installment.amount), "bodyMedium", line);
            if (paid) amount->setStyleSheet(QStringLiteral("text-decoration: line-through;"));
            row->addWidget(amount);
            col->addWidget(line);
        }
        if (!scheduleFits(debt)) {
            // Told, not mended: which part is wrong is the owner's to say.
            auto* mismatch = makeLabel(t::scheduleMismatch(), "bodyMedium", body);
            mismatch->setObjectName(QStringLiteral("scheduleMismatch"));
            mismatch->setProperty("tone", QStringLiteral("error"));
            mismatch->setWordWrap(true);
            col->addWidget(mismatch);
        }
    }

    if (!debt.items.isEmpty()) {
        col->addWidget(makeLabel(t::items(), "titleSmall", body));
        for (const DebtItem& item : debt.items) {
            auto* line = new QWidget(body);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 3, 0, 3);
            row->addWidget(makeLabel(item.name, "bodyMedium", line), 1);
            // Reads as quantity, unit if there is one, then price, such as 2 kg × the price. The
            // total beside it is the stored one, not the product of these figures.
            QString figures = item.qtyLabel();
            if (item.unit) figures += u' ' + *item.unit;
            figures += QStringLiteral(" × ") + Money::format(item.price);
            auto* small = makeLabel(figures, "bodySmall", line);
            small->setProperty("tone", QStringLiteral("variant"));
            row->addWidget(small);
            row->addWidget(makeLabel(Money::format(item.total), "bodyMedium", line));
            col->addWidget(line);
        }
    }

    col->addWidget(makeLabel(t::paidOffBy(), "titleSmall", body));
    if (entry.allocations.isEmpty()) {
        // A cash loan is no sale on credit: the words follow the kind.
        col->addWidget(makeLabel(debt.kind == DebtKind::qemdo ? t::noPaymentsOnCredit() : t::noPaymentsOnLoan(),
                                 "bodySmall", body));
    } else {
        for (const PaymentAllocation& allocation : entry.allocations) {
            auto* line = new QWidget(body);
            line->setObjectName(QStringLiteral("allocationLine"));
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 2, 0, 2);
            auto* icon = new QLabel(line);
            icon->setPixmap(appIconPixmap(AppIcon::arrowDown, 18, c.onSurfaceVariant, devicePixelRatioF()));
            row->addWidget(icon);
            // Converted to local time before the date is taken, or evening payments could show the
            // wrong day: 20:30 UTC is already 01:30 on the next day at UTC+5.
            row->addWidget(makeLabel(AppDate::day(allocation.createdAt.toLocalTime().date(), locale), "bodyMedium", line),
                           1);
            row->addWidget(makeLabel(Money::format(allocation.amount), "bodyMedium", line));
            col->addWidget(line);
        }
    }
    col->addStretch(1);
    scroll->setWidget(body);
    // Measured once the body is complete, as its size hint depends on the rows added above. A body
    // 300 high asks for 308; one 700 high is held to 560 and scrolls.
    scroll->setMinimumHeight(qMin(body->sizeHint().height() + 8, 560));
    m_content = scroll;
    m_column->addWidget(m_content);
}

void DebtDetailSheet::edit() {
    // m_debt is empty until an entry has been found and drawn, so a call during loading does
    // nothing. The form receives the debt as last drawn.
    if (!m_debt) return;
    thenOn(DebtFormSheet::show(this, m_container, {.debt = *m_debt}), this, [this](std::optional<Debt> saved) {
        // The sheet reads and shows the saved entry.
        if (saved) m_container.invalidate(debtDetailProvider(m_id));
    });
}

void DebtDetailSheet::cancelEntry() {
    // The menu leaves the item out when cancelling is not allowed, but this method is public, so
    // the flag is checked here as well.
    if (!m_canCancel) return;
    // The user is asked first, then the write runs, and its callback closes the sheet with words
    // chosen by the kind of the debt the write returned. The id is captured by value, so the write
    // itself does not reach back into the sheet.
    confirmThenWrite<Debt>(this, {t::cancelEntryItem(), t::cancelEntryAsk(), t::confirm(), true},
                           ledgerWrite<Debt>(m_container, [id = m_id](LedgerController& ledger) { return ledger.cancelDebt(id); }),
                           [this](const Debt& debt) {
                               closeSheetAfterWrite(this, debtCancelledText(debt.kind, AppL10n::of()));
                           });
}

}  // namespace borvik

#include "moc_debt_detail_sheet.cpp"
