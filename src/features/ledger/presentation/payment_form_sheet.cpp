/*
 * Takes in a payment and then shows where the money went. The form gathers customer, amount,
 * method, date and note, and its save hands them to the ledger controller; the resulting
 * PaymentResult closes the form and opens a second sheet on the same host. In the form, state
 * lives in a few members, and refresh() derives the customer, balance and date display from them,
 * so a setter changes the member first and then calls it. The result sheet shows totals at once
 * and fills in the debt rows after reading the debts.
 */
#include "features/ledger/presentation/payment_form_sheet.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_controller.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_picker.h"
#include "shared/widgets/date_picker.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/status_chip.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

namespace {

// The order here is the order of the chips: retranslate() builds the labels from this array and
// the chosen index is looked up in it again. Cash has to stay first, because the constructor
// selects chip 0 while m_method starts as cash.
constexpr PaymentMethod kMethods[] = {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::transfer,
                                      PaymentMethod::other};
constexpr int kNoteLength = 2000;

QString withSuffix(qint64 amount) {
    return Money::formatWithSuffix(amount, texts::shared::currencySuffix());
}

// A rounded box in a colour at 10 %, with its text in the colour.
QLabel* highlight(const QString& text, const QColor& color, QWidget* parent) {
    auto* label = makeLabel(text, "labelLarge", parent);
    label->setWordWrap(true);
    // The alpha is set on a copy, so the text keeps the full colour. HexArgb is needed for the
    // background because the plain name() leaves the alpha out.
    QColor fill = color;
    fill.setAlphaF(0.10f);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 12px; padding: 10px 12px;"
                                        " font-weight: 600;")
                             .arg(fill.name(QColor::HexArgb), color.name()));
    return label;
}

}  // namespace

// Turns a signed balance into an amount without sign plus a tone. A balance of 1500 gives 1500 as
// debt, -300 gives 300 as advance, and 0 gives 0 as settled.
DebtLeftLine debtLeftLine(qint64 balanceAfter) {
    if (balanceAfter > 0) return {balanceAfter, DebtLeftLine::Tone::debt};
    if (balanceAfter < 0) return {-balanceAfter, DebtLeftLine::Tone::advance};
    return {0, DebtLeftLine::Tone::settled};
}

QFuture<std::optional<PaymentResult>> PaymentFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                             const Options& options) {
    // The host is found before the form is presented, since the continuation needs a place that is
    // still there once the form has closed. Without a host the continuation runs on the
    // application object, and the result is passed on without a result sheet.
    QWidget* host = OverlayHost::hostFor(anchor);
    ProviderContainer* shared = &container;
    // After a save the form closes and the result takes its place on the same host.
    return thenOn(OverlayRoute::present<PaymentResult>(anchor, new PaymentFormSheet(container, options),
                                                       OverlayRoute::Kind::sheet),
                  host ? static_cast<QObject*>(host) : static_cast<QObject*>(qApp),
                  [host, shared](std::optional<PaymentResult> result) {
                      // The future of the result sheet is not waited for: the caller gets the
                      // payment result when the form is done, not when the second sheet is closed.
                      // An empty result opens nothing.
                      if (result && host) PaymentResultSheet::show(host, *shared, *result);
                      return result;
                  });
}

// Most widgets are created with empty texts, which retranslate() fills at the end; the same path
// serves a later change of language. The date starts as today.
PaymentFormSheet::PaymentFormSheet(ProviderContainer& container, const Options& options, QWidget* parent)
    : FormSheet(parent), m_container(container), m_date(Clock::today()) {
    setObjectName(QStringLiteral("paymentFormSheet"));
    m_handle = new SheetHandle({}, nullptr, this);
    body()->addWidget(m_handle);

    m_customerTile = new QPushButton(this);
    m_customerTile->setObjectName(QStringLiteral("customerTile"));
    m_customerTile->setProperty("variant", QStringLiteral("outlined"));
    m_customerTile->setMinimumHeight(60);
    auto* tile = new QHBoxLayout(m_customerTile);
    tile->setContentsMargins(12, 6, 12, 6);
    tile->setSpacing(12);
    m_avatarStack = new QStackedWidget(m_customerTile);
    auto* searchIcon = new QLabel(m_avatarStack);
    searchIcon->setAlignment(Qt::AlignCenter);
    searchIcon->setPixmap(appIconPixmap(AppIcon::search, 22, AppTheme::current().colors.onSurfaceVariant,
                                        devicePixelRatioF()));
    m_avatar = new CustomerAvatar({}, 18, m_avatarStack);
    // The order of adding fixes the indexes refresh() uses: 0 is the search icon for no customer,
    // 1 is the avatar.
    m_avatarStack->addWidget(searchIcon);
    m_avatarStack->addWidget(m_avatar);
    m_avatarStack->setFixedSize(36, 36);
    // The contents of the tile let mouse events through, so a click on the avatar, the name or the
    // chevron reaches the button beneath.
    m_avatarStack->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(m_avatarStack);
    m_customerName = makeLabel({}, "bodyLarge", m_customerTile);
    m_customerName->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(m_customerName, 1);
    auto* chevron = makeLabel(QStringLiteral("›"), "titleLarge", m_customerTile);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(chevron);
    connect(m_customerTile, &QPushButton::clicked, this, [this] {
        // Just the id is taken from the picked customer; loadCustomer() reads the record again
        // together with the balance. Leaving the picker without a choice keeps the current
        // customer.
        thenOn(CustomerPicker::show(this, m_container), this, [this](std::optional<Customer> picked) {
            if (picked) loadCustomer(picked->id);
        });
    });
    body()->addWidget(m_customerTile);

    m_balanceRow = new QWidget(this);
    auto* balance = new QHBoxLayout(m_balanceRow);
    balance->setContentsMargins(4, 0, 0, 0);
    m_balanceText = makeLabel({}, "bodyMedium", m_balanceRow);
    m_payAll = new QPushButton(m_balanceRow);
    m_payAll->setObjectName(QStringLiteral("payAllButton"));
    m_payAll->setProperty("variant", QStringLiteral("text"));
    connect(m_payAll, &QPushButton::clicked, this, [this] { payAll(); });
    balance->addWidget(m_balanceText, 1);
    balance->addWidget(m_payAll);
    // Hidden until a customer is loaded; refresh() decides about it from then on.
    m_balanceRow->hide();
    body()->addWidget(m_balanceRow);

    m_amount = new MoneyField({}, this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setValidator(&MoneyField::amountRule);
    m_amount->setKeyboardAction(AppTextField::KeyboardAction::next);
    if (options.initialAmount) m_amount->setValue(*options.initialAmount);
    // The form opens ready to type the sum; the customer comes by Shift+Tab
    // or loads meanwhile, and keys typed first are not lost.
    m_amount->setAutofocus(true);
    body()->addWidget(m_amount);

    m_methodLabel = makeLabel({}, "labelLarge", this);
    body()->addWidget(m_methodLabel);
    m_methods = new ChoiceChips(this);
    m_methods->setObjectName(QStringLiteral("methodChips"));
    connect(m_methods, &ChoiceChips::chosen, this, [this](int index) { m_method = kMethods[index]; });
    body()->addWidget(m_methods);

    m_dateTile = new DateTile(this);
    m_dateTile->setObjectName(QStringLiteral("paymentDateTile"));
    connect(m_dateTile, &QPushButton::clicked, this, [this] {
        thenOn(pickDate(this, m_date, QDate(2020, 1, 1), lastAllowedDate(1)), this,
               [this](std::optional<QDate> picked) {
                   if (picked) setPaymentDate(*picked);
               });
    });
    body()->addWidget(m_dateTile);

    m_note = new AppTextField({}, this);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setMaxLength(kNoteLength);
    // Submitting from the note, the last field, saves in the same way as the button.
    connect(m_note, &AppTextField::submitted, this, [this] { save(); });
    body()->addWidget(m_note);

    m_save = addSaveButton({}, [this] { save(); });

    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &PaymentFormSheet::retranslate);
    // A new money format affects the balance text and no labels, so refresh() is enough here,
    // while a change of language needs all of retranslate().
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &PaymentFormSheet::refresh);
    // This has to come after all widgets exist, since it and the refresh() it ends with touch
    // nearly all of them. It also gives the chips their labels before one is selected. The
    // customer is loaded last, when the form is ready to show it.
    retranslate();
    m_methods->setSelected(0);
    if (options.customerId) loadCustomer(*options.customerId);
}

void PaymentFormSheet::retranslate() {
    m_handle->setTitle(t::newPayment());
    m_payAll->setText(t::payAll());
    m_methodLabel->setText(t::paymentMethod());
    QStringList labels;
    for (PaymentMethod method : kMethods) labels << paymentMethodName(method, AppL10n::of());
    m_methods->setLabels(labels);
    m_dateTile->setLabel(t::date());
    m_note->setLabel(t::note());
    m_save->setLabel(t::save());
    refresh();
}

// Sets the display from the members alone and changes none of them, so it may be called at any
// time and any number of times once the widgets are built.
void PaymentFormSheet::refresh() {
    if (m_customer) {
        m_avatar->setName(m_customer->fullName);
        m_avatarStack->setCurrentIndex(1);
        m_customerName->setText(m_customer->fullName);
    } else {
        m_avatarStack->setCurrentIndex(0);
        m_customerName->setText(t::selectCustomer());
    }
    m_balanceRow->setVisible(m_customer.has_value());
    m_balanceText->setText(t::currentDebt().arg(withSuffix(m_balance)));
    // The button is offered for a balance of at least 1, the same limit payAll() checks; a settled
    // customer or one with an advance has nothing to pay off.
    m_payAll->setVisible(m_balance >= 1);
    m_dateTile->setValue(AppDate::day(m_date, activeLocaleTag()));
}

// Takes the date as given: the allowed range is applied in the date picker, not here.
void PaymentFormSheet::setPaymentDate(const QDate& date) {
    m_date = date;
    refresh();
}

void PaymentFormSheet::loadCustomer(const QString& id) {
    auto repository = m_container.read(customerRepositoryProvider);
    if (!repository) return;
    // Both reads run in order on the database worker; the state changes once.
    auto found = repository->findById(id);
    auto balance = repository->balanceOf(id);
    // Waits for the balance, the second of the two reads. The customer has been read by then, so
    // found.result() does not block the interface. Both results are taken before any member
    // changes, so a failure in either leaves the earlier customer and balance together.
    whenDone(std::move(balance), this, [this, found](QFuture<qint64>& done) mutable {
        try {
            const std::optional<Customer> customer = found.result();
            const qint64 owed = done.result();
            // An id with no record changes nothing: a customer chosen before stays selected.
            if (!customer) return;
            m_customer = customer;
            m_balance = owed;
            refresh();
            // Focus goes back to the amount, as the next thing to type after a customer was
            // picked.
            m_amount->setFocus(Qt::OtherFocusReason);
        } catch (...) {
            AppSnackbar::error(this, describeFailure(std::current_exception()));
        }
    });
}

void PaymentFormSheet::payAll() {
    // The method is public and can be called while the button is hidden, so the limit is checked
    // here as well. It keeps a zero or negative balance out of the amount field.
    if (m_balance < 1) return;
    m_amount->setValue(m_balance);
}

void PaymentFormSheet::save() {
    // Two functions are passed: the first decides whether to save, the second starts the write.
    // Field errors come first, then the missing customer, which has no field of its own and is
    // reported in a snackbar.
    submit<PaymentResult>(
        [this] {
            if (!AppTextField::validateAll(this)) return false;
            if (!m_customer) {
                AppSnackbar::error(this, t::selectCustomer());
                return false;
            }
            // The write below dereferences the controller, the amount and the customer without
            // asking again, so this check has to cover all three before it returns true.
            return m_container.read(ledgerControllerProvider) && m_amount->value().has_value();
        },
        [this] {
            // The note is trimmed, and one that is empty afterwards is stored as no note: "  paid
            // " becomes "paid", while three spaces become nullopt.
            const QString note = m_note->text().trimmed();
            return m_container.read(ledgerControllerProvider)
                ->recordPayment(*m_amount->value(), m_customer->id, m_method,
                                note.isEmpty() ? std::nullopt : std::optional<QString>(note), m_date);
        });
}

// Amount, advance and remaining debt come straight from the result and are shown at once; the debt
// rows need a read. The result is copied into m_result because showAllocations() runs later, and
// the container is used in the constructor alone.
PaymentResultSheet::PaymentResultSheet(ProviderContainer& container, const PaymentResult& result, QWidget* parent)
    : QWidget(parent), m_result(result) {
    setObjectName(QStringLiteral("paymentResultSheet"));
    const BalanceColors ledger = BalanceColors::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 24);
    column->setSpacing(12);
    column->addWidget(new SheetHandle({}, nullptr, this));
    auto* icon = new QLabel(this);
    icon->setPixmap(appIconPixmap(AppIcon::checkCircleOutline, 56, ledger.advanceColor(), devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* title = makeLabel(t::paymentReceived(), "titleLarge", this);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* amount = makeLabel(withSuffix(result.payment.amount), "headlineSmall", this);
    amount->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(ledger.advanceColor().name()));
    column->addWidget(amount, 0, Qt::AlignHCenter);

    m_allocations = new QWidget(this);
    m_allocations->setObjectName(QStringLiteral("allocations"));
    auto* allocations = new QVBoxLayout(m_allocations);
    allocations->setContentsMargins(0, 0, 0, 0);
    allocations->setSpacing(6);
    column->addWidget(m_allocations);

    auto repository = container.read(debtRepositoryProvider);
    if (result.allocations.isEmpty() || !repository) {
        auto* none = makeLabel(t::allToAdvance(), "bodyMedium", m_allocations);
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignCenter);
        allocations->addWidget(none);
        m_loaded = true;
    } else {
        allocations->addWidget(new ProgressSpinner(24, 2.5, m_allocations), 0, Qt::AlignHCenter);
        // Every debt in its state after this payment, read together.
        QList<QFuture<std::optional<Debt>>> reads;
        // One read per allocation, in the order of the allocations, because showAllocations()
        // pairs debts and allocations by index.
        for (const PaymentAllocation& allocation : result.allocations) reads.append(repository->findById(allocation.debtId));
        thenOn(whenAllOn(reads, this), this, [this](const QList<QFuture<std::optional<Debt>>>& done) {
            QList<std::optional<Debt>> debts;
            for (const auto& read : done) {
                try {
                    debts.append(read.result());
                } catch (...) {
                    // A failed read leaves an empty entry instead of none, which keeps the later
                    // debts at their index. The row still shows its amount, which comes from the
                    // allocation.
                    debts.append(std::nullopt);
                }
            }
            showAllocations(debts);
        });
    }

    // Appears when part of the payment found no debt: with 2000 unapplied the line names 2000.
    // Otherwise m_advance stays null, and so does what advanceLabel() returns.
    if (result.unapplied > 0) {
        m_advance = highlight(t::wentToAdvance().arg(withSuffix(result.unapplied)), ledger.advanceColor(), this);
        m_advance->setObjectName(QStringLiteral("advanceLine"));
        column->addWidget(m_advance);
    }
    // The text uses the amount without sign, while the colour is picked by the signed balance. A
    // balance of -300 reads as the advance label with 300; a balance of 0 uses the debt wording
    // with 0.
    const DebtLeftLine left = debtLeftLine(result.balance);
    const QString leftText = left.tone == DebtLeftLine::Tone::advance
                                 ? t::advance() + QStringLiteral(": ") + withSuffix(left.amount)
                                 : t::debtLeft().arg(withSuffix(left.amount));
    m_debtLeft = highlight(leftText, ledger.balanceColor(result.balance), this);
    m_debtLeft->setObjectName(QStringLiteral("debtLeftLine"));
    column->addWidget(m_debtLeft);

    auto* close = new AppButton(t::close(), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFullWidth(true);
    close->setAction([this] {
        // The sheet can also be built outside a route, and then there is nothing to finish.
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(true);
    });
    column->addWidget(close);
    // Focus given to the sheet lands on the close button.
    setFocusProxy(close);
}

void PaymentResultSheet::showAllocations(const QList<std::optional<Debt>>& debts) {
    auto* layout = static_cast<QVBoxLayout*>(m_allocations->layout());
    // takeAt() hands over the layout item but does not delete it or its widget, so both are
    // deleted here. This clears the spinner before the rows are added.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const ColorScheme& c = AppTheme::current().colors;
    const BalanceColors ledger = BalanceColors::current();
    layout->addWidget(makeLabel(t::appliedTo(), "titleSmall", m_allocations));
    int closed = 0;
    for (int k = 0; k < m_result.allocations.size(); ++k) {
        // The conditional makes a temporary optional, which the const reference keeps alive for
        // this turn of the loop. An index past the list counts as a debt that was not read.
        const std::optional<Debt>& debt = k < debts.size() ? debts[k] : std::nullopt;
        auto* row = new QWidget(m_allocations);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Two debts of one day would read alike by their date alone: each row
        // names its debt's kind and number first.
        QString title;
        if (debt) {
            // The title grows in parts: kind, a space and the label if there is one, a separator,
            // then the description or, when that is blank, the day of the debt.
            title = debtKindName(debt->kind, AppL10n::of());
            if (const auto label = debt->label()) title += QLatin1Char(' ') + *label;
            title += QStringLiteral(" · ");
        }
        if (debt && debt->description && !debt->description->trimmed().isEmpty()) {
            title += *debt->description;
        } else {
            title += AppDate::dayShort(debt ? debt->debtDate : Clock::today(), activeLocaleTag());
        }
        auto* titleLabel = makeLabel(title, "bodyLarge", row);
        titleLabel->setObjectName(QStringLiteral("allocationTitle"));
        texts->addWidget(titleLabel);
        if (debt && debt->status == DebtStatus::closed) {
            // Counted for the summary line below the rows; a closed debt gets a badge in place of
            // a remaining amount.
            ++closed;
            auto* badge = makeLabel(t::closedBadge(), "labelSmall", row);
            QColor tint = ledger.advanceColor();
            tint.setAlphaF(0.12f);
            badge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 6px; padding: 2px 8px;")
                                     .arg(tint.name(QColor::HexArgb), ledger.advanceColor().name()));
            texts->addWidget(badge, 0, Qt::AlignLeft);
        } else if (debt) {
            // The debt was read after the payment was recorded, so this is what is still owed with
            // the payment already taken off.
            auto* remaining = makeLabel(t::remaining() + QStringLiteral(": ") + Money::format(debt->remaining),
                                        "bodySmall", row);
            remaining->setProperty("tone", QStringLiteral("variant"));
            texts->addWidget(remaining);
        }
        line->addLayout(texts, 1);
        auto* amount = makeLabel(Money::format(m_result.allocations[k].amount), "titleSmall", row);
        amount->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(c.onSurface.name()));
        line->addWidget(amount);
        layout->addWidget(row);
    }
    // With no closed debt the line is left out and closedCountLabel() stays null.
    if (closed > 0) {
        m_closedCount = highlight(t::creditsClosed(closed), ledger.advanceColor(), m_allocations);
        m_closedCount->setObjectName(QStringLiteral("closedCount"));
        layout->addWidget(m_closedCount);
    }
    // Raised after the last row is added, so allocationsLoaded() does not report a half filled
    // list.
    m_loaded = true;
}

QFuture<std::optional<bool>> PaymentResultSheet::show(QWidget* anchor, ProviderContainer& container,
                                                      const PaymentResult& result) {
    return OverlayRoute::present<bool>(anchor, new PaymentResultSheet(container, result), OverlayRoute::Kind::sheet);
}

}  // namespace borvik

#include "moc_payment_form_sheet.cpp"
