/*
 * Asks for the money really in one wallet and books the difference from the recorded balance, or
 * corrects the rate of an earlier count. The constructor builds the form from its own copies of
 * the balance and the count, and showCurrent() draws the recorded figure from that copy. save()
 * validates the fields, then sends one of two writes to the cash controller. A write refused with
 * a newer balance puts that balance into m_balance through the error describer, so the label and
 * the next save() both work from it.
 */
#include "features/cash/presentation/adjust_balance_sheet.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "core/utils/money.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_labels.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/money_input_formatter.h"
#include "shared/widgets/screen_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

QFuture<void> AdjustBalanceSheet::show(QWidget* anchor, ProviderContainer& container, const AccountBalance& balance,
                                       const std::optional<CashEntry>& count) {
    // The sheet's bool result is dropped here: callers learn that the sheet closed, not whether
    // anything was saved.
    return andThen(OverlayRoute::present<bool>(anchor, new AdjustBalanceSheet(container, balance, count),
                                               OverlayRoute::Kind::sheet),
                   [](std::optional<bool>) {});
}

AdjustBalanceSheet::AdjustBalanceSheet(ProviderContainer& container, const AccountBalance& balance,
                                       const std::optional<CashEntry>& count, QWidget* parent)
    : FormSheet(parent), m_container(container), m_balance(balance), m_count(count) {
    setObjectName(QStringLiteral("adjustBalanceSheet"));
    const CashAccount& wallet = balance.account;
    const QString code = currencyCode(wallet.currency);
    body()->addWidget(new SheetHandle(t::adjustTitle().arg(wallet.name), nullptr, this));

    auto* explain = makeLabel(t::adjustExplain(), "bodyMedium", this);
    explain->setWordWrap(true);
    body()->addWidget(explain);
    m_current = makeLabel({}, "bodySmall", this);
    m_current->setObjectName(QStringLiteral("currentBalance"));
    m_current->setProperty("tone", QStringLiteral("variant"));
    body()->addWidget(m_current);
    // Needs both m_current and m_balance, so it runs after the label is made; the error describer
    // calls it again later.
    showCurrent();

    m_actual = new MoneyField(t::actuallyHave() + QStringLiteral(" · ") + code, this);
    m_actual->setObjectName(QStringLiteral("actualField"));
    if (wallet.currency != Currency::uzs) m_actual->setSuffix(code);
    // Zero is an answer too: the wallet may be empty.
    m_actual->setValidator([](const QString& text) -> std::optional<QString> {
        // Text that reads as no amount is refused, so save() can take the value without testing
        // it.
        if (!MoneyInputFormatter::read(text)) return texts::shared::enterAmount();
        return std::nullopt;
    });
    m_actual->setAutofocus(true);
    // A zero or negative balance leaves the field empty: the owner then has to type the figure
    // instead of confirming one.
    if (balance.balance > 0) m_actual->setValue(balance.balance);
    body()->addWidget(m_actual);
    // A balance below zero is possible (a card's overdraft) but rarely meant.
    m_negative = makeLabel(t::negativeActual(), "bodySmall", this);
    m_negative->setObjectName(QStringLiteral("negativeActual"));
    m_negative->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.error.name()));
    body()->addWidget(m_negative);
    const auto warn = [this] {
        const std::optional<qint64> actual = m_actual->value();
        m_negative->setVisible(actual && *actual < 0);
    };
    connect(m_actual->lineEdit(), &QLineEdit::textChanged, this, warn);
    // The prefill above ran before the connection, so the warning's first state is set by hand.
    warn();

    // For a so'm wallet m_rate stays null, and save() tests the pointer before reading it.
    if (wallet.currency != Currency::uzs) {
        m_rate = new MoneyField(t::rateQuestion().arg(code), this);
        m_rate->setObjectName(QStringLiteral("rateField"));
        m_rate->setHelpText(t::rateSaved());
        // Optional, but a rate given is checked as every rate is: one of a
        // few so'm is a slip, and the count's so'm figure would follow it.
        m_rate->setValidator([](const QString& text) -> std::optional<QString> {
            if (text.trimmed().isEmpty()) return std::nullopt;
            return rateRule(text);
        });
        // A count saved without a rate leaves the field empty, ready for one given late.
        if (m_count && m_count->rateToUzs) m_rate->setValue(*m_count->rateToUzs);
        body()->addWidget(m_rate);
    }

    auto* note = makeLabel(t::adjustNote(), "bodySmall", this);
    note->setWordWrap(true);
    note->setProperty("tone", QStringLiteral("variant"));
    body()->addWidget(note);

    m_save = addSaveButton(t::save(), [this] { save(); });
    // The balance changed between the sheet's opening and Save: the sheet
    // takes the new one, the snackbar tells the new difference, and the next
    // Save books that one.
    setErrorDescriber([this](const std::exception_ptr& error) {
        // Rethrowing is how the type behind the exception_ptr is found. Say the sheet shows 500
        // and the refusal carries a current of 480: m_balance becomes 480, the label is redrawn,
        // and a typed 450 now means a difference of -30 instead of -50.
        try {
            std::rethrow_exception(error);
        } catch (const ValidationException& refused) {
            if (refused.details().is_object() && refused.details().contains("current")) {
                m_balance.balance = refused.details().at("current").get<qint64>();
                showCurrent();
            }
        } catch (...) {
        }
        return ErrorPresentation::describeError(error, AppL10n::of().kind());
    });
    connect(this, &FormSheet::saved, this,
            [this] { AppSnackbar::success(OverlayHost::hostFor(this), t::balanceAdjusted()); });
}

void AdjustBalanceSheet::showCurrent() {
    m_current->setText(t::inAppNow() + QStringLiteral(": ") + Money::format(m_balance.balance) + QLatin1Char(' ') +
                       currencyCode(m_balance.account.currency));
}

void AdjustBalanceSheet::save() {
    submit<std::optional<CashEntry>>(
        [this] { return AppTextField::validateAll(this) && m_container.read(cashControllerProvider) != nullptr; },
        [this] {
            const qint64 actual = *m_actual->value();
            // An empty rate is no rate: it is optional here.
            const std::optional<qint64> rate = m_rate ? m_rate->value() : std::nullopt;
            // Nothing new counted: the rate is the count's own, given late or
            // put right (the wallet's warning sends the owner here for it).
            if (m_count && actual == m_balance.balance && rate && rate != m_count->rateToUzs) {
                return cashWrite<std::optional<CashEntry>>(
                    m_container, [count = *m_count, rate](CashController& cash) {
                        return cash.correctCountRate(count, *rate);
                    })();
            }
            // m_balance goes along as the balance the owner was looking at, with the typed rate,
            // or none when the rate field is empty or absent.
            return cashWrite<std::optional<CashEntry>>(m_container, [this, actual, rate](CashController& cash) {
                return cash.adjustBalance(m_balance, actual, rate);
            })();
        });
}

}  // namespace borvik

#include "moc_adjust_balance_sheet.cpp"
