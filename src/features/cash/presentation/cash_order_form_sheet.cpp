/*
 * Builds the form that creates an order or edits a given one. The dates and the currency live in
 * members, which the pickers and chips change and refresh() copies to the widgets; the texts and
 * the amount stay in their fields until save() reads them. Saving validates the fields, gathers
 * the values and hands them to the cash controller together with the order being edited, if there
 * is one.
 */
#include "features/cash/presentation/cash_order_form_sheet.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/validators.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_labels.h"
#include "features/cash/presentation/cash_icons.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/date_picker.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>

namespace borvik {

namespace t = texts::cash;

namespace {

// The position is the chip index: 0 is uzs and 1 is usd. The chip labels and the selection in
// refresh() rely on the same order.
constexpr Currency kCurrencies[] = {Currency::uzs, Currency::usd};

}  // namespace

QFuture<std::optional<CashOrder>> CashOrderFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                           const std::optional<CashOrder>& order) {
    return OverlayRoute::present<CashOrder>(anchor, new CashOrderFormSheet(container, order), OverlayRoute::Kind::sheet);
}

// The order of steps matters: the members get their starting values first, then the widgets are
// made, then an edited order fills them. refresh() comes last because it uses the chips, the
// amount field and both date tiles.
CashOrderFormSheet::CashOrderFormSheet(ProviderContainer& container, const std::optional<CashOrder>& order,
                                       QWidget* parent)
    : FormSheet(parent), m_container(container), m_editing(order) {
    setObjectName(QStringLiteral("cashOrderFormSheet"));
    const QColor ink = AppTheme::current().colors.onSurfaceVariant;
    // The date is taken after the change to local time. At 20:30 UTC in a UTC+5 zone it is already
    // 01:30 of the next day, and the UTC date would be one day behind.
    m_startedAt = m_editing ? m_editing->startedAt : Clock::nowUtc().toLocalTime().date();
    m_dueDate = m_editing ? m_editing->dueDate : std::nullopt;
    if (m_editing) m_currency = m_editing->currency;

    body()->addWidget(new SheetHandle(m_editing ? t::editOrder() : t::newOrder(), nullptr, this));

    m_title = new AppTextField(t::orderName(), this);
    m_title->setObjectName(QStringLiteral("orderNameField"));
    m_title->setPrefixIcon(cashIconOf(CashIcon::work, ink));
    m_title->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_title->setMaxLength(200);
    m_title->setAutofocus(!m_editing);
    // The language is looked up when the rule runs, not when the form is built.
    m_title->setValidator([](const QString& text) { return Validators::required(text, AppL10n::of().kind()); });
    body()->addWidget(m_title);

    m_counterparty = new AppTextField(t::fromWhom(), this);
    m_counterparty->setObjectName(QStringLiteral("counterpartyField"));
    m_counterparty->setPrefixIcon(cashIconOf(CashIcon::person, ink));
    m_counterparty->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_counterparty->setMaxLength(200);
    body()->addWidget(m_counterparty);

    // Left empty, the agreed amount is 0.
    m_agreed = new MoneyField(t::agreedAmount(), this);
    m_agreed->setObjectName(QStringLiteral("agreedField"));
    // This rule has to reject text that does not read as an amount, since save() turns a missing
    // value into 0 and would store a typing error as 0.
    m_agreed->setValidator(&agreedAmountRule);
    body()->addWidget(m_agreed);

    m_currencies = new ChoiceChips(this);
    m_currencies->setObjectName(QStringLiteral("currencyChips"));
    m_currencies->setLabels({currencyCode(Currency::uzs), currencyCode(Currency::usd)});
    connect(m_currencies, &ChoiceChips::chosen, this, [this](int index) {
        // The index is clamped to the array, so -1 gives uzs and 5 gives usd. A third currency
        // needs a higher bound here as well as its own label.
        m_currency = kCurrencies[qBound(0, index, 1)];
        refresh();
    });
    body()->addWidget(m_currencies);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_startTile = new DateTile(this);
    m_startTile->setObjectName(QStringLiteral("startTile"));
    m_startTile->setLabel(t::started());
    connect(m_startTile, &QPushButton::clicked, this, [this] {
        // The picker answers later, through a future. An empty answer leaves the start date as it
        // was.
        thenOn(pickDate(this, m_startedAt, QDate(2020, 1, 1), lastAllowedDate(5)), this,
               [this](std::optional<QDate> day) {
                   if (day) setStartedAt(*day);
               });
    });
    dates->addWidget(m_startTile, 1);
    m_dueTile = new DateTile(this);
    m_dueTile->setObjectName(QStringLiteral("dueTile"));
    m_dueTile->setLabel(t::dueDate());
    // An empty answer from the picker changes nothing, so removing a due date needs this separate
    // action.
    m_dueTile->setClearAction([this] { setDueDate(std::nullopt); });
    connect(m_dueTile, &QPushButton::clicked, this, [this] {
        // Without a due date the picker opens on the start date, which is closer to the likely
        // choice than the lower limit in 2020.
        thenOn(pickDate(this, m_dueDate.value_or(m_startedAt), QDate(2020, 1, 1), lastAllowedDate(5)), this,
               [this](std::optional<QDate> day) {
                   if (day) setDueDate(*day);
               });
    });
    dates->addWidget(m_dueTile, 1);
    body()->addLayout(dates);

    m_note = new AppTextField(t::note(), this);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setPrefixIcon(cashIconOf(CashIcon::notes, ink));
    connect(m_note, &AppTextField::submitted, this, [this] { save(); });
    body()->addWidget(m_note);

    addSaveButton(t::save(), [this] { save(); });

    if (m_editing) {
        m_title->setText(m_editing->title);
        // A missing counterparty or note is shown as empty text, and save() passes both through
        // trimmedOrNone on the way back.
        m_counterparty->setText(m_editing->counterparty.value_or(QString()));
        m_note->setText(m_editing->note.value_or(QString()));
        // An amount of 0 leaves the field empty, and an empty field is saved as 0, so an untouched
        // order keeps its value.
        if (m_editing->agreedAmount > 0) m_agreed->setValue(m_editing->agreedAmount);
    }
    refresh();
}

void CashOrderFormSheet::setStartedAt(const QDate& day) {
    m_startedAt = day;
    refresh();
}

void CashOrderFormSheet::setDueDate(const std::optional<QDate>& day) {
    m_dueDate = day;
    refresh();
}

// Copies one way, from the members to the widgets, so code that changes a date or the currency has
// to call it afterwards. The typed amount is not converted: a change of currency only changes the
// suffix, which is blank for uzs.
void CashOrderFormSheet::refresh() {
    m_currencies->setSelected(m_currency == Currency::usd ? 1 : 0);
    m_agreed->setSuffix(m_currency == Currency::uzs ? QString() : currencyCode(m_currency));
    m_startTile->setValue(AppDate::day(m_startedAt, activeLocaleTag()));
    m_dueTile->setValue(m_dueDate ? AppDate::day(*m_dueDate, activeLocaleTag()) : t::noDueDate());
    m_dueTile->setClearVisible(m_dueDate.has_value());
}

// Gives submit a check and a write. In the check, invalid fields end the test before the
// controller is read, and a null controller fails it too.
void CashOrderFormSheet::save() {
    submit<CashOrder>(
        [this] { return AppTextField::validateAll(this) && m_container.read(cashControllerProvider) != nullptr; },
        [this] {
            NewCashOrder values;
            values.title = m_title->text();
            values.counterparty = trimmedOrNone(m_counterparty->text());
            // Checked above: what is not empty reads as an amount.
            values.agreedAmount = m_agreed->value().value_or(0);
            values.currency = m_currency;
            values.startedAt = m_startedAt;
            values.dueDate = m_dueDate;
            values.note = trimmedOrNone(m_note->text());
            // cashWrite returns a callable, and the trailing parentheses run it at once to get the
            // result that submit receives. The values are captured by copy because the local
            // variable ends with this lambda.
            return cashWrite<CashOrder>(m_container, [this, values](CashController& cash) {
                // An empty m_editing marks a new order; otherwise the controller gets the order as
                // it was when the form opened, beside the new values.
                return cash.saveOrder(m_editing, values);
            })();
        });
}

}  // namespace borvik

#include "moc_cash_order_form_sheet.cpp"
