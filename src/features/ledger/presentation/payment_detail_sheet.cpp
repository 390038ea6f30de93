/*
 * Shows one payment in a sheet and, for an owner, offers to delete it. The constructor puts up a
 * spinner and starts a single read of the payment with its allocations. When the read succeeds,
 * the spinner is replaced by the details, and the loaded flag goes up as the last step. Deletion
 * goes through a confirmation and the ledger controller, then closes the sheet with a message.
 */
#include "features/ledger/presentation/payment_detail_sheet.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/money.h"
#include "features/auth/session_providers.h"
#include "features/ledger/ledger_controller.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

// The sheet is created without a parent and handed to the overlay route, which presents it over
// the anchor's window. The container is kept by reference, so it must outlive the sheet.
QFuture<std::optional<bool>> PaymentDetailSheet::show(QWidget* anchor, ProviderContainer& container,
                                                      const QString& paymentId) {
    return OverlayRoute::present<bool>(anchor, new PaymentDetailSheet(container, paymentId),
                                       OverlayRoute::Kind::sheet);
}

// The column and the spinner are built before the read starts, because showPayment() deletes the
// spinner and appends to the same column. The fixed spinner height gives the sheet a size while it
// waits.
PaymentDetailSheet::PaymentDetailSheet(ProviderContainer& container, QString paymentId, QWidget* parent)
    : QWidget(parent), m_container(container), m_id(std::move(paymentId)) {
    setObjectName(QStringLiteral("paymentDetailSheet"));
    setMinimumWidth(420);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 12, 20, 24);
    m_column->setSpacing(8);
    m_spinner = new QWidget(this);
    auto* box = new QVBoxLayout(m_spinner);
    box->addWidget(new ProgressSpinner(28, 2.5, m_spinner), 0, Qt::AlignCenter);
    m_spinner->setFixedHeight(180);
    m_column->addWidget(m_spinner);
    // A missing payment, or nobody signed in, leaves the spinner.
    auto repository = m_container.read(paymentRepositoryProvider);
    if (!repository) return;
    thenOn(repository->findWithAllocations(m_id), this, [this](QFuture<std::optional<PaymentWithAllocations>> done) {
        try {
            // result() rethrows an exception stored in the future, so it has to be called inside
            // the try. An empty optional is not an error and simply skips showPayment().
            if (const auto entry = done.result()) showPayment(*entry);
        } catch (...) {
            // The spinner stays; a failed read is reported as an unexpected error.
            AppSnackbar::error(this, describeFailure(std::current_exception()));
        }
    });
}

void PaymentDetailSheet::showPayment(const PaymentWithAllocations& entry) {
    // Deleting the widget also takes it out of the column, so the details start at the top. The
    // pointer is cleared so that it does not dangle.
    delete m_spinner;
    m_spinner = nullptr;
    const Payment& payment = entry.payment;
    const QString suffix = texts::shared::currencySuffix();
    const QString locale = activeLocaleTag();
    m_column->addWidget(new SheetHandle(t::paymentTitle(), nullptr, this));
    auto* amount = makeLabel(Money::formatWithSuffix(payment.amount, suffix), "headlineSmall", this);
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_column->addWidget(amount);
    m_column->addWidget(new DetailField(t::date(), AppDate::day(payment.paymentDate, locale), this));
    m_column->addWidget(new DetailField(t::paymentMethod(), paymentMethodName(payment.method, AppL10n::of()), this));
    // A note made of spaces counts as no note, but a real one is shown as stored, without
    // trimming.
    if (payment.note && !payment.note->trimmed().isEmpty()) {
        m_column->addWidget(new DetailField(t::note(), *payment.note, this));
    }
    m_column->addWidget(makeLabel(t::appliedTo(), "titleSmall", this));
    // With no allocations the whole amount is named as advance, and the loop below adds no rows.
    if (entry.allocations.isEmpty()) {
        auto* advance = makeLabel(t::wentToAdvance().arg(Money::formatWithSuffix(payment.amount, suffix)), "bodySmall",
                                  this);
        advance->setObjectName(QStringLiteral("advanceLine"));
        m_column->addWidget(advance);
    }
    for (const PaymentAllocation& allocation : entry.allocations) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("allocationLine"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        auto* icon = new QLabel(line);
        icon->setPixmap(appIconPixmap(AppIcon::arrowUp, 18, AppTheme::current().colors.onSurfaceVariant,
                                      devicePixelRatioF()));
        row->addWidget(icon);
        // The time is converted to local before the date is taken, otherwise the day could be off
        // near midnight: 23:30 UTC is already the next day at UTC+5. The date is that of the
        // allocation, not of the debt.
        row->addWidget(makeLabel(AppDate::day(allocation.createdAt.toLocalTime().date(), locale), "bodyMedium", line), 1);
        row->addWidget(makeLabel(Money::format(allocation.amount), "bodyMedium", line));
        m_column->addWidget(line);
    }
    // Deleting is an action named in words at the foot of the sheet, apart
    // from closing it (Escape, a click beside it).
    if (*m_container.read(isOwnerProvider)) {
        auto* remove = new AppButton(t::deletePayment(), this);
        remove->setObjectName(QStringLiteral("deletePayment"));
        remove->setVariant(AppButton::Variant::outlined);
        remove->setAction([this] { deletePayment(); });
        m_column->addSpacing(8);
        m_column->addWidget(remove);
        m_delete = remove;
    }
    // Set last, so loaded() means that all rows, and the delete button where there is one, are in
    // place. It stays false when the read fails or finds nothing.
    m_loaded = true;
}

// Three steps are passed on: the question to ask, the write, and what to do after it. The write
// captures a copy of the id and not the sheet, so it does not depend on the sheet's members.
void PaymentDetailSheet::deletePayment() {
    confirmThenWrite<void>(this, {t::deletePayment(), t::deletePaymentAsk(), t::remove(), true},
                           ledgerWrite<void>(m_container, [id = m_id](LedgerController& ledger) { return ledger.deletePayment(id); }),
                           [this] { closeSheetAfterWrite(this, t::paymentDeleted()); });
}

}  // namespace borvik

#include "moc_payment_detail_sheet.cpp"
