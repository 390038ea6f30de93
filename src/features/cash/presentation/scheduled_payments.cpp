/*
 * Shows the scheduled bills and carries out what the user does with them: paying, undoing or
 * checking a payment, removing, and creating or editing through a form. The tile and the list page
 * share the free functions payBill, checkBillPayments, undoBillPayment and removeBill, so both
 * behave alike. Each of these is a chain of asynchronous steps tied to an anchor widget: read, ask
 * in a sheet, then write through the cash controller. Sheets close with a value that the next step
 * acts on, and an unset value means the user backed out. The page redraws from the scheduled
 * payments provider rather than from the result of a write.
 */
#include "features/cash/presentation/scheduled_payments.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/validators.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_labels.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/cash_widgets.h"
#include "features/cash/presentation/scheduled_payments_list.h"
#include "shared/widgets/date_picker.h"
#include "shared/widgets/time_picker.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/more_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_button_room.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

namespace {

// The sheet that asks which wallet paid a bill; closes with the wallet's id.
// Before anything is written it says what the payment does: a bill paid
// before its day is recorded today, and each wallet of the bill's currency
// shows what it is left with (and whether that is below zero).
class WalletChoiceSheet : public QWidget {
public:
    // Works from the wallets and balances handed in and reads nothing itself. A wallet missing
    // from balances still gets its button, with just its name and currency, so an empty hash is a
    // valid argument.
    WalletChoiceSheet(const QList<CashAccount>& wallets, const ScheduledPayment& bill,
                      const QHash<QString, qint64>& balances) {
        setObjectName(QStringLiteral("walletChoiceSheet"));
        QVBoxLayout* column = FormSheet::fill(this);
        column->addWidget(new SheetHandle(t::whichWallet(), nullptr, this));
        auto* line = makeLabel(t::paymentEntryNote(), "bodySmall", this);
        line->setWordWrap(true);
        line->setProperty("tone", QStringLiteral("variant"));
        column->addWidget(line);
        // A bill due today or overdue gets no note. Opened on 10 May, a bill due on 12 May shows
        // it and one due on 10 May does not.
        if (bill.dueDate > Clock::today()) {
            auto* early = makeLabel(t::payEarlyNote().arg(AppDate::day(bill.dueDate, activeLocaleTag())), "bodyMedium",
                                    this);
            early->setObjectName(QStringLiteral("payEarlyNote"));
            early->setWordWrap(true);
            column->addWidget(early);
        }
        const QColor ink = AppTheme::current().colors.onSurfaceVariant;
        for (const CashAccount& wallet : wallets) {
            QString label = wallet.name + QStringLiteral(" · ") + currencyCode(wallet.currency);
            // Amounts of two currencies cannot be subtracted from each other, so a wallet of
            // another currency shows no remainder. The contains check keeps an unread balance
            // apart from a real zero, since value() would return 0 for both.
            if (wallet.currency == bill.currency && balances.contains(wallet.id)) {
                // With a balance of 50000 and a bill of 70000 the result is -20000, which also
                // adds the below-zero line. If checkedSub gives no value, the label stays without
                // a remainder. A negative result is a warning and does not disable the button.
                const std::optional<qint64> after = checkedSub(balances.value(wallet.id), bill.amount);
                if (after) {
                    // A button does not wrap its text: each clause on a line
                    // of its own, so a longer language is not cut mid-word.
                    const QString taken = t::walletAfter().arg(amountInCurrency(bill.amount, bill.currency),
                                                               amountInCurrency(*after, wallet.currency));
                    label += QLatin1Char('\n') + QString(taken).replace(QStringLiteral(", "), QStringLiteral(",\n"));
                    if (*after < 0) label += QLatin1Char('\n') + t::walletBelowZero();
                }
            }
            auto* row = new QPushButton(cashIconOf(walletIcon(wallet.kind), ink), label, this);
            row->setObjectName(QStringLiteral("walletRow"));
            row->setProperty("variant", QStringLiteral("text"));
            row->setMinimumHeight(48);
            row->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
            // The id is copied because the list the loop runs over belongs to the caller and may
            // be gone by the time of the click. The route is looked up at the click, as the sheet
            // is constructed before it is handed to OverlayRoute::present.
            connect(row, &QPushButton::clicked, this, [this, id = wallet.id] {
                if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(id);
            });
            column->addWidget(row);
        }
    }
};

// The expenses that paid one bill, each with the due day of the bill it
// paid; closes with the one chosen, to be deleted. A bill deleted and paid
// is also offered "Keep the payment", which closes with an empty id.
class BillPaymentsSheet : public QWidget {
public:
    // deletedBill decides whether the offer to keep the payment appears at all; monthly only
    // selects the hint shown with that offer and has no effect without it.
    BillPaymentsSheet(const QList<CashEntryView>& payments, bool deletedBill, bool monthly) {
        setObjectName(QStringLiteral("billPaymentsSheet"));
        QVBoxLayout* column = FormSheet::fill(this);
        column->addWidget(new SheetHandle(t::billPaymentsTitle(), nullptr, this));
        auto* hint = makeLabel(t::billPaymentsHint(), "bodySmall", this);
        hint->setWordWrap(true);
        hint->setProperty("tone", QStringLiteral("variant"));
        column->addWidget(hint);
        const QString locale = activeLocaleTag();
        for (const CashEntryView& view : payments) {
            QStringList parts{entryTitle(view)};
            // An entry without a known due day simply skips this part, and the separators still
            // come out right because the parts are joined afterwards.
            if (view.billDue) parts << t::billDueShort().arg(AppDate::day(*view.billDue, locale));
            // These entries are expenses whose amount gets its minus sign here, as the typographic
            // U+2212 and not a hyphen.
            parts << view.accountName
                  << QStringLiteral("\u2212") + amountInCurrency(view.entry.amount, view.accountCurrency);
            const QString label = parts.join(QStringLiteral(" · ")) + QLatin1Char('\n') +
                                  AppDate::dayTimeLabel(view.entry.occurredAt.toUTC(), locale);
            auto* row = new QPushButton(label, this);
            row->setObjectName(QStringLiteral("billPaymentRow"));
            row->setProperty("variant", QStringLiteral("text"));
            row->setMinimumHeight(48);
            row->setStyleSheet(QStringLiteral("text-align: left; padding-left: 12px;"));
            // Closing with the id deletes nothing yet: checkBillPayments takes it and asks for
            // confirmation first.
            connect(row, &QPushButton::clicked, this, [this, id = view.entry.id] {
                if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(id);
            });
            column->addWidget(row);
        }
        if (deletedBill) {
            // A monthly bill kept deleted takes its next months with it.
            auto* keepHint = makeLabel(monthly ? t::keepPaymentHintMonthly() : t::keepPaymentHint(), "bodySmall", this);
            keepHint->setWordWrap(true);
            keepHint->setProperty("tone", QStringLiteral("variant"));
            column->addWidget(keepHint);
            auto* keep = new AppButton(t::keepPayment(), this);
            keep->setObjectName(QStringLiteral("keepPaymentButton"));
            keep->setFullWidth(true);
            // The empty string is an answer of its own: checkBillPayments reads it as "keep",
            // while an unset value means that the sheet was dismissed.
            keep->setAction([this] {
                if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(QString());
            });
            column->addWidget(keep);
        }
    }
};

// The text is held by pointer and called when the form is built, so the chip's wording is that of
// the language active then and not of program start.
struct Preset {
    CashIcon icon;
    const L10nText* text;
};

// The table's order is the order of the chips, which the form fills into lines of five.
const Preset kPresets[] = {
    {CashIcon::bolt, &t::presetElectricity}, {CashIcon::flame, &t::presetGas},   {CashIcon::waterDrop, &t::presetWater},
    {CashIcon::phone, &t::presetPhone},      {CashIcon::wifi, &t::presetInternet}, {CashIcon::home, &t::presetRent},
    {CashIcon::bin, &t::presetTrash},        {CashIcon::tv, &t::presetTv},       {CashIcon::bank, &t::presetLoan},
    {CashIcon::school, &t::presetSchool},
};
// The form creates one chip for each number here and in kHourChoices, in this order, and refresh()
// pairs chip and number by index. Both loops run over the arrays, so a new number gets its chip
// without other changes; the hour chips are also split by position into two lines.
constexpr int kDayChoices[] = {3, 2, 1, 0};
constexpr int kHourChoices[] = {1, 3, 6, 12, 24};

// Being checkable, the chip flips itself on a click. The form's refresh() then sets the state
// again from the chosen days or hours, so those lists stay the source of truth.
QPushButton* makeFilterChip(const QString& label, QWidget* parent) {
    auto* chip = new QPushButton(label, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

// A wrapping-free row of chips that scrolls sideways when it must.
QWidget* chipRow(const QList<QPushButton*>& chips, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    for (QPushButton* chip : chips) {
        // The chips may have been created with another parent; from here on the row owns them and
        // they are destroyed with it.
        chip->setParent(row);
        line->addWidget(chip);
    }
    // The stretch takes the spare width, so the chips stay together on the left instead of
    // spreading out.
    line->addStretch(1);
    return row;
}

}  // namespace

// ---- the tile ----------------------------------------------------------------------

ScheduledPaymentTile::ScheduledPaymentTile(ProviderContainer& container, const ScheduledPaymentView& view, bool dense,
                                           QWidget* parent)
    : QWidget(parent), m_container(container), m_view(view) {
    setObjectName(QStringLiteral("scheduledPaymentTile"));
    const ScheduledPayment& bill = view.payment;
    const ColorScheme& c = AppTheme::current().colors;
    // One status feeds both the icon's colour and the subtitle, so the two cannot disagree. It is
    // worked out once, at construction, for the local time of that moment.
    const BillStatus status = billStatus(view, Clock::nowUtc().toLocalTime());
    const QColor statusColor = toneColor(status.tone);
    // keyPressEvent acts on unpaid bills alone, so a paid tile is not made a stop for the
    // keyboard.
    if (!bill.isPaid()) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setAccessibleName(bill.title);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(dense ? 4 : 16, dense ? 4 : 8, dense ? 4 : 16, dense ? 4 : 8);
    line->setSpacing(12);
    // Being paid comes before repeating: a monthly bill already paid shows the check mark, not the
    // calendar.
    const CashIcon icon = bill.isPaid() ? CashIcon::checkCircle
                          : bill.repeatRule == RepeatRule::monthly ? CashIcon::calendarRepeat
                                                                   : CashIcon::calendar;
    line->addWidget(makeCashIcon(icon, 24, statusColor, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = makeLabel(bill.title, "bodyLarge", this);
    title->setObjectName(QStringLiteral("billTitle"));
    QFont titleFont = title->font();
    titleFont.setStrikeOut(bill.isPaid());
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("font-weight: 600;%1").arg(bill.isPaid() ? " text-decoration: line-through;"
                                                                                 : ""));
    // With the Ignored policy a long title does not ask for its full width, so it cannot push the
    // amount and the button out of the tile. The subtitle is treated the same way.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    m_subtitle = makeLabel(billSubtitle(view, status, activeLocaleTag()), "bodySmall", this);
    m_subtitle->setObjectName(QStringLiteral("billSubtitle"));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(statusColor.name()));
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_subtitle);
    line->addLayout(texts, 1);

    auto* amount = makeLabel(amountInCurrency(bill.amount, bill.currency), "titleSmall", this);
    amount->setObjectName(QStringLiteral("billAmount"));
    if (bill.isPaid()) {
        amount->setStyleSheet(QStringLiteral("color: %1; text-decoration: line-through;").arg(c.outline.name()));
    } else {
        amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    }
    line->addWidget(amount);
    // A paid bill gets no pay button, so m_paid is assigned for unpaid bills only.
    if (!bill.isPaid()) {
        m_paid = new IconButton(AppIcon::checkCircleOutline, t::markPaid(), [this] { pay(); }, this);
        m_paid->setObjectName(QStringLiteral("paidButton"));
        line->addWidget(m_paid);
    }
}

QString ScheduledPaymentTile::statusText() const { return m_subtitle->text(); }

// A left click on an unpaid bill opens the form. On a paid one it undoes the payment, unless the
// bill was paid more than once or paid after it was deleted: then undoing one payment would not
// settle which one is meant, and the payments are listed instead. A bill paid twice but not
// deleted opens that list without the "Keep the payment" offer.
void ScheduledPaymentTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const bool toCheck = m_view.paidMoreThanOnce || m_view.paidAfterDeleted;
        if (payment().isPaid() && toCheck) checkBillPayments(this, m_container, payment(), m_view.paidAfterDeleted);
        else if (payment().isPaid()) undoBillPayment(this, m_container, payment());
        else ScheduledPaymentFormSheet::show(this, m_container, payment());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// A paid bill has no menu, so removal from a tile is open to unpaid bills alone, just as with the
// Delete key below.
void ScheduledPaymentTile::contextMenuEvent(QContextMenuEvent* event) {
    if (payment().isPaid()) return;
    QMenu menu(this);
    menu.addAction(t::remove(), this, [this] { remove(); });
    menu.exec(event->globalPos());
}

// Gives the keyboard what the mouse can do on an unpaid bill: Enter or Space opens the form and
// Delete asks to remove it. Other keys, and any key on a paid bill, go to the base class.
void ScheduledPaymentTile::keyPressEvent(QKeyEvent* event) {
    if (!payment().isPaid()) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            ScheduledPaymentFormSheet::show(this, m_container, payment());
            return;
        }
        if (event->key() == Qt::Key_Delete) return remove();
    }
    QWidget::keyPressEvent(event);
}

void ScheduledPaymentTile::pay() { payBill(this, m_container, payment()); }

void ScheduledPaymentTile::remove() { removeBill(this, m_container, payment()); }

// Runs in steps: take the wallets now shown, read their balances in the database, let the user
// choose a wallet, then write. A wallet in the bill's currency pays at once; another currency goes
// through BillRateSheet first. The bill and the wallets are copied into each step, but the
// container is captured by reference and has to outlive the whole chain.
void payBill(QWidget* tile, ProviderContainer& container, const ScheduledPayment& bill) {
    // The tile pressed may be rebuilt by the next change of the bills or the
    // wallets while the balances are read: what follows the press belongs to
    // its window.
    QWidget* anchor = tile ? tile->window() : nullptr;
    if (!anchor) return;
    // The wallets as they are shown now; none loaded yet means no choice.
    const QList<CashAccount> wallets = container.read(cashAccountsProvider)->state().valueOr({});
    // The read below captures this shared pointer by value, so the dao stays alive until the job
    // has finished, even if the provider lets go of it meanwhile.
    const std::shared_ptr<CashDao> dao = container.read(cashDaoProvider);
    if (wallets.isEmpty() || !dao) return;
    // Each wallet's balance of this moment, for what the sheet says it is left with.
    QFuture<QHash<QString, qint64>> balances = dao->db().read([dao, wallets](Connection& c) {
        QHash<QString, qint64> out;
        for (const CashAccount& wallet : wallets) out.insert(wallet.id, dao->walletBalance(c, wallet.id));
        return out;
    });
    whenDone(balances, anchor, [anchor, &container, wallets, bill](QFuture<QHash<QString, qint64>> read) {
        QHash<QString, qint64> known;
        try {
            // result() rethrows a failure of the read. Balances are a help and not a condition for
            // paying, so the chain goes on with an empty hash.
            known = read.result();
        } catch (...) {
            // Unread, the wallets are offered without what they are left with.
        }
        thenOn(
            OverlayRoute::present<QString>(anchor, new WalletChoiceSheet(wallets, bill, known),
                                           OverlayRoute::Kind::sheet),
            anchor, [anchor, &container, wallets, bill](std::optional<QString> chosen) {
                // Unset means that the sheet was dismissed, so nothing is written.
                if (!chosen) return;
                // The id is looked up in the same copy of the list the sheet was built from, so a
                // wallet list that changed meanwhile does not matter here.
                const auto wallet = std::find_if(wallets.begin(), wallets.end(),
                                                 [&](const CashAccount& w) { return w.id == *chosen; });
                if (wallet == wallets.end()) return;
                if (wallet->currency != bill.currency) {
                    // The other currency pays only at a rate the user confirms.
                    const Currency foreign = bill.currency == Currency::uzs ? wallet->currency : bill.currency;
                    const std::optional<qint64> last =
                        container.read(lastRateProvider(foreign))->state().valueOr(std::nullopt);
                    thenOn(OverlayRoute::present<CashEntry>(anchor, new BillRateSheet(container, bill, *wallet, last),
                                                            OverlayRoute::Kind::sheet),
                           anchor, [anchor](std::optional<CashEntry> paid) {
                               if (paid) AppSnackbar::success(anchor, t::saved());
                           });
                    // The rate sheet makes its own write in save(). Going on from here would start
                    // a second payment, without a rate, while that sheet is still open.
                    return;
                }
                // Both sides share one currency here, so payScheduled is called without a rate.
                runWrite<CashEntry>(
                    anchor,
                    cashWrite<CashEntry>(container, [bill, accountId = wallet->id](CashController& cash) {
                        return cash.payScheduled(bill, accountId);
                    }),
                    [anchor](const CashEntry&) { AppSnackbar::success(anchor, t::saved()); });
            });
    });
}

// Lists the entries that paid the bill and acts on the answer: unset leaves things as they are, an
// empty id keeps the payment of a deleted bill, and any other id is an entry to delete after a
// confirmation. The payments are read afresh from the database, not taken from the view that was
// clicked.
void checkBillPayments(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill,
                       bool deletedBill) {
    const std::shared_ptr<CashDao> dao = container.read(cashDaoProvider);
    if (!dao) return;
    QFuture<QList<CashEntryView>> read =
        dao->db().read([dao, bill](Connection& c) { return dao->billPayments(c, bill); });
    whenDone(read, anchor, [anchor, &container, bill, deletedBill](QFuture<QList<CashEntryView>> done) {
        QList<CashEntryView> payments;
        try {
            // Unlike the balances in payBill, this list is the whole point of the sheet, so a
            // failed read is reported and the chain ends.
            payments = done.result();
        } catch (const std::exception&) {
            AppSnackbar::error(anchor, ErrorPresentation::describeError(std::current_exception(), AppL10n::of().kind()));
            return;
        }
        QFuture<std::optional<QString>> closed = OverlayRoute::present<QString>(
            anchor, new BillPaymentsSheet(payments, deletedBill, bill.repeatRule == RepeatRule::monthly), OverlayRoute::Kind::sheet);
        thenOn(closed, anchor, [anchor, &container, bill](std::optional<QString> chosen) {
                if (!chosen) return;
                // This test has to come before the delete below, which would otherwise be asked to
                // remove an entry with an empty id.
                if (chosen->isEmpty()) {
                    // The payment the deleted bill is shown with is the one kept.
                    const QString entry = bill.paidEntryId.value_or(QString());
                    runWrite<void>(anchor, cashWrite<void>(container, [billId = bill.id, entry](CashController& cash) {
                                       return cash.keepBillPayment(billId, entry);
                                   }),
                                   [anchor] { AppSnackbar::success(anchor, t::saved()); });
                    return;
                }
                // Choosing a row is not yet consent: the write runs after the user confirms. It
                // deletes the expense entry by its own id, not the bill.
                confirmThenWrite<bool>(anchor, {t::remove(), t::deleteEntryAsk(), t::remove(), true},
                                       cashWrite<bool>(container, [id = *chosen](CashController& cash) {
                                           return cash.deleteEntry(id);
                                       }),
                                       [anchor](bool) { AppSnackbar::success(anchor, t::entryDeleted()); });
            });
    });
}

// Asks first, then undoes by the bill's id alone. Callers send bills with several payments, or
// payments made after deletion, to checkBillPayments instead.
void undoBillPayment(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill) {
    confirmThenWrite<void>(anchor, {t::undoPayment(), t::undoPaymentQuestion(), t::undoPayment(), true},
                           cashWrite<void>(container, [id = bill.id](CashController& cash) {
                               return cash.undoScheduledPayment(id);
                           }),
                           [anchor] { AppSnackbar::success(anchor, t::saved()); });
}

// Passes no success callback, so unlike the other actions here a removal brings up no message of
// its own when it works.
void removeBill(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill) {
    // A failed delete is shown, not kept quiet: the bill would otherwise seem
    // to have stayed for no reason.
    confirmThenWrite<void>(anchor, {t::remove(), t::removeBillAsk(), t::remove(), true},
                           cashWrite<void>(container, [id = bill.id](CashController& cash) {
                               return cash.deleteScheduled(id);
                           }),
                           {});
}

// ---- paying from the other currency ------------------------------------------------

BillRateSheet::BillRateSheet(ProviderContainer& container, const ScheduledPayment& bill, const CashAccount& wallet,
                             const std::optional<qint64>& lastRate, QWidget* parent)
    : FormSheet(parent), m_container(container), m_bill(bill), m_wallet(wallet) {
    setObjectName(QStringLiteral("billRateSheet"));
    body()->addWidget(new SheetHandle(bill.title, nullptr, this));
    auto* owed = makeLabel(amountInCurrency(bill.amount, bill.currency), "titleMedium", this);
    body()->addWidget(owed);
    // The rate is asked for the side that is not so'm. A so'm bill paid from a foreign wallet
    // gives the wallet's currency; a foreign bill paid from a so'm wallet gives the bill's.
    // payBill picks the currency by the same rule, so the rate it passes in fits this field.
    const Currency foreign = bill.currency == Currency::uzs ? wallet.currency : bill.currency;
    m_rate = new MoneyField(t::rateQuestion().arg(currencyCode(foreign)), this);
    m_rate->setObjectName(QStringLiteral("rateField"));
    m_rate->setValidator(&rateRule);
    m_rate->setAutofocus(true);
    // A last rate below kMinimumRate is treated as no rate, and the field starts empty.
    if (lastRate && *lastRate >= kMinimumRate) m_rate->setValue(*lastRate);
    body()->addWidget(m_rate);
    // Has to exist before the text signal is connected, because refresh() writes into it on each
    // change of the rate.
    m_pays = makeLabel({}, "bodyMedium", this);
    m_pays->setObjectName(QStringLiteral("paysLine"));
    m_pays->setProperty("tone", QStringLiteral("variant"));
    body()->addWidget(m_pays);
    connect(m_rate->lineEdit(), &QLineEdit::textChanged, this, &BillRateSheet::refresh);
    // The last rate may still be loading when the sheet opens. Listening fills it in once it
    // arrives, and the call after it covers a rate that is already there.
    m_container.listen(lastRateProvider(foreign), this, [this, foreign] { offerLastRate(foreign); });
    offerLastRate(foreign);
    addSaveButton(t::save(), [this] { save(); });
    // The rate passed in was set before the signal was connected, so the line is brought up to
    // date once by hand.
    refresh();
}

// Fills the field only while it is blank, so a rate that arrives late never replaces what the user
// has typed. Spaces alone count as blank.
void BillRateSheet::offerLastRate(Currency currency) {
    if (!m_rate->text().trimmed().isEmpty()) return;
    const std::optional<qint64> last = m_container.read(lastRateProvider(currency))->state().valueOr(std::nullopt);
    if (last && *last >= kMinimumRate) m_rate->setValue(*last);
}

// Rebuilds the line from the wallet's name and currency, and adds the converted amount once the
// rate is usable. While the rate is missing or below kMinimumRate the line shows the wallet alone,
// so a half-typed number does not produce a misleading amount.
void BillRateSheet::refresh() {
    const std::optional<qint64> rate = m_rate->value();
    QString line = m_wallet.name + QStringLiteral(" · ") + currencyCode(m_wallet.currency);
    if (rate && *rate >= kMinimumRate) {
        try {
            line += QStringLiteral(": ") +
                    amountInCurrency(convertBillAmount(m_bill.amount, m_bill.currency, *rate), m_wallet.currency);
        } catch (const AppException&) {
            // Too large to show; Save reports it.
        }
    }
    m_pays->setText(line);
}

void BillRateSheet::save() {
    // The first lambda is the condition for the second: the rate is dereferenced there without a
    // check, relying on the validation having passed. The controller is tested too, as without one
    // there is nothing to write with.
    submit<CashEntry>(
        [this] { return AppTextField::validateAll(this) && m_container.read(cashControllerProvider) != nullptr; },
        [this] {
            const qint64 rate = *m_rate->value();
            // cashWrite returns a callable; the trailing parentheses start the write, and submit
            // receives the running result. The rate goes along as the third argument, which a
            // payment in the bill's own currency leaves out.
            return cashWrite<CashEntry>(m_container, [bill = m_bill, accountId = m_wallet.id, rate](CashController& cash) {
                return cash.payScheduled(bill, accountId, rate);
            })();
        });
}

// ---- the list page -------------------------------------------------------------------

void ScheduledPaymentsScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("scheduledPaymentsPage"), texts::more::utilities(),
                   new ScheduledPaymentsScreen(container));
}

// Puts the model, the painted list and the floating button together, then follows the provider.
// The AsyncArea around the list switches between loading, error, empty and content, and render()
// decides which one is shown.
ScheduledPaymentsScreen::ScheduledPaymentsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("scheduledPaymentsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Painted rows: a shop may keep thousands of bills.
    m_model = new ScheduledPaymentsModel(this);
    // The three callbacks are, in order, for opening a row, paying it and removing it. They lead
    // to the same functions as the tile's clicks and keys.
    m_list = makeScheduledPaymentsList(
        m_model,
        [this](const ScheduledPayment& bill) {
            // The list hands over the plain bill without the flags of its view, so they are looked
            // up in the model by id. The order of the branches matches
            // ScheduledPaymentTile::mouseReleaseEvent.
            if (bill.isPaid() && needsCheck(bill.id)) checkBillPayments(this, m_container, bill, deletedAndPaid(bill.id));
            else if (bill.isPaid()) undoBillPayment(this, m_container, bill);
            else ScheduledPaymentFormSheet::show(this, m_container, bill);
        },
        [this](const ScheduledPayment& bill) { payBill(this, m_container, bill); },
        [this](const ScheduledPayment& bill) { removeBill(this, m_container, bill); }, nullptr);
    m_results = new AsyncArea(m_list, this);
    layout->addWidget(m_results, 1);
    // The button is a child of the page but not part of its layout, so it floats over the list;
    // resizeEvent gives it its place.
    auto* fab = new IconButton(AppIcon::add, t::newPayment(), [this] {
        ScheduledPaymentFormSheet::show(this, m_container);
    }, this);
    fab->setObjectName(QStringLiteral("newPaymentFab"));
    fab->setFloating();
    m_fab = fab;
    // Keeps room in the list for the floating button, which would otherwise lie over the last
    // rows.
    leaveRoomForFloatingButton(m_list);
    m_container.listen(cashScheduledPaymentsProvider, this, [this] { render(); });
    // Row texts are painted and not held in labels, so a new language needs no more than a repaint
    // of the viewport.
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, [this] { m_list->viewport()->update(); });
    // Colours and amounts are painted with the row: a new theme or money format repaints it.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, [this] { m_list->viewport()->update(); });
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this,
            [this] { m_list->viewport()->update(); });
    // Shows the state the provider has already, without waiting for its next change.
    render();
}

// True when a paid bill's payments have to be looked at one by one instead of simply undone. It
// walks the rows until the id matches, which is cheap enough for a single click. An id no longer
// in the model gives false, so the click falls back to the plain undo, which still asks first.
bool ScheduledPaymentsScreen::needsCheck(const QString& billId) const {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ScheduledPaymentView& view = m_model->item(row);
        if (view.payment.id == billId) return view.paidMoreThanOnce || view.paidAfterDeleted;
    }
    return false;
}

// Narrower than needsCheck: a bill paid twice but not deleted gives true there and false here. The
// result decides whether the sheet offers to keep the payment.
bool ScheduledPaymentsScreen::deletedAndPaid(const QString& billId) const {
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const ScheduledPaymentView& view = m_model->item(row);
        if (view.payment.id == billId) return view.paidAfterDeleted;
    }
    return false;
}

// Chooses one of four displays. The order matters: an error is shown ahead of anything else, even
// if the state should still carry a value, and the value is read only after hasValue() has been
// checked.
void ScheduledPaymentsScreen::render() {
    const auto& state = m_container.read(cashScheduledPaymentsProvider)->state();
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    // The model is filled before the test for emptiness, so an empty result also clears the old
    // rows and needsCheck cannot find bills that are gone.
    m_model->setRows(*state.value());
    if (state.value()->isEmpty()) {
        return m_results->showEmpty(new EmptyState(AppIcon::event, t::noUpcoming(), t::noUpcomingText(),
                                                   t::newPayment(),
                                                   [this] { ScheduledPaymentFormSheet::show(this, m_container); }));
    }
    m_results->showContent();
}

void ScheduledPaymentsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 20 px from the right and bottom edges. On a page of 400 by 600 with a
    // button of 56 by 56 it moves to (324, 524).
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    // The area below can bring other widgets to the front when its display changes, so the button
    // is raised again on each resize.
    m_fab->raise();
}

// ---- the form -------------------------------------------------------------------

QFuture<std::optional<ScheduledPayment>> ScheduledPaymentFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                                         const std::optional<ScheduledPayment>& payment) {
    // Without a payment the form creates a bill, otherwise it edits the given one. The future
    // carries the saved bill, or nothing if the sheet is dismissed; the callers here ignore it, as
    // the list follows the provider.
    return OverlayRoute::present<ScheduledPayment>(anchor, new ScheduledPaymentFormSheet(container, payment),
                                                   OverlayRoute::Kind::sheet);
}

ScheduledPaymentFormSheet::ScheduledPaymentFormSheet(ProviderContainer& container,
                                                     const std::optional<ScheduledPayment>& payment, QWidget* parent)
    : FormSheet(parent), m_container(container), m_editing(payment) {
    setObjectName(QStringLiteral("scheduledPaymentFormSheet"));
    // A bill paid or deleted while the form was open is refused; the form
    // then closes, so the list shows the bill as it is now (a paid one, and
    // its next month's copy to edit instead).
    setErrorDescriber([this](const std::exception_ptr& error) {
        // An exception_ptr cannot be inspected directly, so it is rethrown to reach its type.
        // Other kinds of errors land in the empty catch and are simply described below.
        try {
            std::rethrow_exception(error);
        } catch (const ValidationException& refused) {
            // A refusal filed under the field "bill" concerns the bill itself and not something
            // the user typed, so correcting the form would not help.
            const bool changedMeanwhile = std::any_of(refused.fieldErrors().begin(), refused.fieldErrors().end(),
                                                      [](const auto& field) { return field.first == u"bill"; });
            if (changedMeanwhile) {
                // Closing waits for the next turn of the event loop, so the sheet is not torn down
                // while its own error handler is still running. With this as the context, the
                // timer does nothing if the sheet is already gone.
                QTimer::singleShot(0, this, [this] {
                    if (OverlayRoute* route = OverlayRoute::of(this)) route->dismiss();
                });
            }
        } catch (...) {
        }
        return ErrorPresentation::describeError(error, AppL10n::of().kind());
    });
    const QColor ink = AppTheme::current().colors.onSurfaceVariant;
    if (m_editing) {
        m_due = m_editing->dueDate;
        m_categoryId = m_editing->categoryId;
        m_days = m_editing->remindDaysBefore;
        m_hours = m_editing->remindHoursBefore;
        // m_time stays unset for a bill without a time of day, which keeps "no time" apart from
        // midnight.
        if (m_editing->dueTime) m_time = m_editing->timeOfDay();
    } else {
        // A new bill starts a week ahead by the local calendar, with reminders two days and one
        // day before. Opened on 10 March it proposes 17 March, with reminders on the 15th and
        // 16th.
        m_due = Clock::nowUtc().toLocalTime().date().addDays(7);
        m_days = {2, 1};
    }

    body()->addWidget(new SheetHandle(m_editing ? t::editPayment() : t::newPayment(), nullptr, this));

    m_name = new AppTextField(t::name(), this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPrefixIcon(cashIconOf(CashIcon::receipt, ink));
    // The language is read when the validator runs, so the message follows a change of language
    // made while the form is open.
    m_name->setValidator([](const QString& text) { return Validators::required(text, AppL10n::of().kind()); });
    m_name->setMaxLength(200);
    // A new bill starts with typing its name; an existing one already has it, so the form does not
    // take the focus there.
    m_name->setAutofocus(!m_editing);
    m_name->setKeyboardAction(AppTextField::KeyboardAction::next);
    body()->addWidget(m_name);

    auto* presetBox = new QWidget(this);
    auto* presetRows = new QVBoxLayout(presetBox);
    presetRows->setContentsMargins(0, 0, 0, 0);
    presetRows->setSpacing(6);
    QList<QPushButton*> rowChips;
    for (const Preset& preset : kPresets) {
        auto* chip = new QPushButton(cashIconOf(preset.icon, ink), (*preset.text)(), presetBox);
        chip->setObjectName(QStringLiteral("presetChip"));
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCursor(Qt::PointingHandCursor);
        // m_repeat is created further down in this constructor. That is fine because the lambda
        // uses it on a click, after construction has ended, but the lambda must not be called
        // before then. A preset replaces the name and switches monthly repeat on; amount, date and
        // category stay as they are.
        connect(chip, &QPushButton::clicked, this, [this, text = preset.text] {
            m_name->setText((*text)());
            m_repeat->setChecked(true);
        });
        m_presets.append(chip);
        rowChips.append(chip);
        // Five to a line, so the ten fit the sheet's width.
        if (rowChips.size() == 5) {
            presetRows->addWidget(chipRow(rowChips, presetBox));
            rowChips.clear();
        }
    }
    // Takes up an unfinished last line. Ten presets fill two lines exactly and leave nothing here;
    // an eleventh would get a third line to itself.
    if (!rowChips.isEmpty()) presetRows->addWidget(chipRow(rowChips, presetBox));
    body()->addWidget(presetBox);

    m_amount = new MoneyField({}, this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setValidator(&MoneyField::amountRule);
    body()->addWidget(m_amount);

    auto* when = new QHBoxLayout;
    when->setSpacing(12);
    m_dueTile = new DateTile(this);
    m_dueTile->setObjectName(QStringLiteral("dueTile"));
    m_dueTile->setLabel(t::dueDate());
    connect(m_dueTile, &QPushButton::clicked, this, [this] {
        // The picker offers days from 1 January 2020 up to lastAllowedDate(5). Dismissing it gives
        // no day, and the due date stays as it was.
        thenOn(pickDate(this, m_due, QDate(2020, 1, 1), lastAllowedDate(5)), this, [this](std::optional<QDate> day) {
            if (day) setDueDate(*day);
        });
    });
    when->addWidget(m_dueTile, 1);
    m_timeTile = new DateTile(this);
    m_timeTile->setObjectName(QStringLiteral("timeTile"));
    m_timeTile->setIcon(AppIcon::schedule);
    m_timeTile->setLabel(t::time());
    m_timeTile->setClearAction([this] { setDueTime(std::nullopt); });
    connect(m_timeTile, &QPushButton::clicked, this, [this] {
        // 18:00 is merely where the picker starts when no time is set. The bill gets a time once
        // the user confirms one, so opening and dismissing the picker leaves it without.
        thenOn(pickTime(this, m_time.value_or(QTime(18, 0))), this, [this](std::optional<QTime> time) {
            if (time) setDueTime(*time);
        });
    });
    when->addWidget(m_timeTile, 1);
    body()->addLayout(when);

    // Heading and chips share one box, so refresh() can hide them together while there are no
    // categories.
    m_categoryBox = new QWidget(this);
    auto* categoryColumn = new QVBoxLayout(m_categoryBox);
    categoryColumn->setContentsMargins(0, 0, 0, 0);
    categoryColumn->addWidget(makeLabel(t::category(), "labelLarge", m_categoryBox));
    m_categories = new ChoiceChips(m_categoryBox);
    m_categories->setObjectName(QStringLiteral("categoryChips"));
    connect(m_categories, &ChoiceChips::chosen, this, [this](int index) {
        // A chip's index is a position in m_categoryList, since refresh() fills the labels from
        // that list in the same order. The id is what gets stored, because positions can shift
        // when the categories change.
        if (index >= 0 && index < m_categoryList.size()) m_categoryId = m_categoryList[index].id;
    });
    categoryColumn->addWidget(m_categories);
    body()->addWidget(m_categoryBox);

    m_repeat = new QCheckBox(t::repeatMonthly(), this);
    m_repeat->setObjectName(QStringLiteral("repeatSwitch"));
    // For a new bill m_editing is empty and the test stops there, so the switch starts off.
    m_repeat->setChecked(m_editing && m_editing->repeatRule == RepeatRule::monthly);
    body()->addWidget(m_repeat);

    body()->addWidget(makeLabel(t::daysHeading(), "labelLarge", this));
    for (int days : kDayChoices) {
        // The choice 0 is labelled with the text for today, the others with their number of days.
        auto* chip = makeFilterChip(days == 0 ? t::today() : t::dayChip(days), this);
        chip->setObjectName(QStringLiteral("dayChip"));
        connect(chip, &QPushButton::clicked, this, [this, days] {
            toggle(m_days, days);
        });
        m_dayChips.append(chip);
    }
    body()->addWidget(chipRow(m_dayChips, this));
    body()->addWidget(makeLabel(t::hoursHeading(), "labelLarge", this));
    for (int hours : kHourChoices) {
        auto* chip = makeFilterChip(t::hourChip(hours), this);
        chip->setObjectName(QStringLiteral("hourChip"));
        connect(chip, &QPushButton::clicked, this, [this, hours] { toggle(m_hours, hours); });
        m_hourChips.append(chip);
    }
    // Three to a line: the five side by side are wider than the sheet in
    // English, and cut it on the right.
    body()->addWidget(chipRow(m_hourChips.mid(0, 3), this));
    body()->addWidget(chipRow(m_hourChips.mid(3), this));
    m_reminderNote = makeLabel({}, "bodySmall", this);
    m_reminderNote->setObjectName(QStringLiteral("reminderNote"));
    m_reminderNote->setWordWrap(true);
    m_reminderNote->setProperty("tone", QStringLiteral("variant"));
    body()->addWidget(m_reminderNote);

    addSaveButton(t::save(), [this] { save(); });

    // Title and amount go straight into their fields. The other values were copied into members
    // above, and refresh() at the end puts them into tiles and chips; the repeat switch was set
    // when it was created.
    if (m_editing) {
        m_name->setText(m_editing->title);
        m_amount->setValue(m_editing->amount);
    }
    // Categories may load after the form opens. Each change runs refresh(), which finds the bill's
    // category again by its id.
    m_container.listen(cashCategoriesProvider(CashDirection::expense), this, [this] { refresh(); });
    refresh();
}

// The setters change the member and leave the display to refresh(), so tiles, chips and the note
// are always drawn from the same state.
void ScheduledPaymentFormSheet::setDueDate(const QDate& day) {
    m_due = day;
    refresh();
}

// An unset time removes it; the tile's clear button uses this. Chosen hours are kept, and
// refresh() then shows the note about the missing time.
void ScheduledPaymentFormSheet::setDueTime(const std::optional<QTime>& time) {
    m_time = time;
    refresh();
}

// list is m_days or m_hours. Starting from {2, 1}, pressing 3 gives {2, 1, 3}, and pressing 2
// after that gives {1, 3}. removeAll also clears a value that a stored bill might hold twice.
void ScheduledPaymentFormSheet::toggle(QList<int>& list, int value) {
    // The list keeps the order of choosing; it is never sorted.
    if (list.contains(value)) list.removeAll(value);
    else list.append(value);
    refresh();
}

// Draws the whole form state again from the members and can be run at any time after the
// constructor has made the widgets. It does not touch the name, the amount or the repeat switch,
// so nothing typed there is lost when a date is picked or the categories arrive.
void ScheduledPaymentFormSheet::refresh() {
    m_dueTile->setValue(AppDate::day(m_due, activeLocaleTag()));
    m_timeTile->setValue(m_time ? dueTimeText(m_time->hour(), m_time->minute()) : QStringLiteral("—"));
    m_timeTile->setClearVisible(m_time.has_value());

    m_categoryList = m_container.read(cashCategoriesProvider(CashDirection::expense))->state().valueOr({});
    m_categoryBox->setVisible(!m_categoryList.isEmpty());
    QStringList names;
    // Stays -1 when the bill has no category or its id is not in the list. Then no chip is
    // selected, but m_categoryId is kept, so saving before the categories have loaded does not
    // drop the category.
    int chosen = -1;
    for (int i = 0; i < m_categoryList.size(); ++i) {
        names << m_categoryList[i].name;
        if (m_categoryId && m_categoryList[i].id == *m_categoryId) chosen = i;
    }
    m_categories->setLabels(names);
    if (chosen >= 0) m_categories->setSelected(chosen);
    else m_categories->clearSelection();

    // Chip and number are paired by index, which holds because the chips were appended in the
    // order of the arrays. A stored value that has no chip is not shown here but stays in the list
    // and is saved with it.
    for (int i = 0; i < m_dayChips.size(); ++i) m_dayChips[i]->setChecked(m_days.contains(kDayChoices[i]));
    for (int i = 0; i < m_hourChips.size(); ++i) m_hourChips[i]->setChecked(m_hours.contains(kHourChoices[i]));
    // One note at most, in order of weight. Nothing chosen says that there will be no reminder.
    // Hours chosen without a time of day get their own note, as hours before need a time to count
    // from: days {2, 1}, hours {3} and no time shows that one. Days alone need no note.
    if (m_days.isEmpty() && m_hours.isEmpty()) m_reminderNote->setText(t::dontRemind());
    else if (!m_hours.isEmpty() && !m_time) m_reminderNote->setText(t::noTimeNote());
    else m_reminderNote->clear();
    // An empty label would still take up space in the column, so it is hidden.
    m_reminderNote->setVisible(!m_reminderNote->text().isEmpty());
}

// Checks the fields, then creates a bill or updates the edited one, depending on whether m_editing
// is set. Both paths read the same form values, so the two differ only in what they start from.
void ScheduledPaymentFormSheet::save() {
    submit<ScheduledPayment>(
        [this] {
            // The amount is tested on its own besides the validation, because the lambda below
            // dereferences it without a further check.
            return AppTextField::validateAll(this) && m_container.read(cashControllerProvider) &&
                   m_amount->value().has_value();
        },
        [this] {
            const qint64 amount = *m_amount->value();
            // An unset time stays unset and is not turned into 00:00. On an edit this case is also
            // passed on as clearDueTime, so that a removed time is stated openly in the copy.
            const std::optional<QString> time =
                m_time ? std::optional<QString>(dueTimeText(m_time->hour(), m_time->minute())) : std::nullopt;
            const RepeatRule repeat = m_repeat->isChecked() ? RepeatRule::monthly : RepeatRule::none;
            // A new bill is filled from the form alone; fields the form does not offer keep the
            // defaults of NewScheduledPayment.
            if (!m_editing) {
                NewScheduledPayment input;
                input.amount = amount;
                input.categoryId = m_categoryId;
                input.dueDate = m_due;
                input.dueTime = time;
                input.remindDays = m_days;
                input.remindHours = m_hours;
                input.repeatRule = repeat;
                input.title = m_name->text();
                return cashWrite<ScheduledPayment>(
                    m_container, [input](CashController& cash) { return cash.createScheduled(input); })();
            }
            // The wallet, the note, the currency and the paid state stay as they were.
            const ScheduledPayment changed = m_editing->copyWith({.amount = amount,
                                                                  .categoryId = m_categoryId,
                                                                  .clearDueTime = !m_time.has_value(),
                                                                  .dueDate = m_due,
                                                                  .dueTime = time,
                                                                  .remindDaysBefore = m_days,
                                                                  .remindHoursBefore = m_hours,
                                                                  .repeatRule = repeat,
                                                                  .title = m_name->text()});
            // The finished copy is captured by value, so the write does not depend on the form's
            // widgets or members any more.
            return cashWrite<ScheduledPayment>(
                m_container, [changed](CashController& cash) { return cash.updateScheduled(changed); })();
        });
}

}  // namespace borvik

#include "moc_scheduled_payments.cpp"
