/*
 * Builds the form that creates a debt or edits an existing one; whether m_debt holds a value
 * decides which. Pickers and chips change the state through small setters, and each ends in
 * refresh(), which derives titles, dates, locks and visibility from that state. A new credit can
 * list goods lines, whose total is written into the amount, while the schedule editor reads amount
 * and dates through callbacks. save() validates everything first, and write() then relies on those
 * checks to send either a new debt or a set of changes.
 */
#include "features/ledger/presentation/debt_form_sheet.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_controller.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_picker.h"
#include "shared/widgets/date_picker.h"
#include "features/ledger/presentation/schedule_editor.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/money_input_formatter.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/screen_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

namespace {

// The column limits of table debt_items.
constexpr int kItemNameLength = 200;
constexpr int kItemUnitLength = 20;
constexpr int kDescriptionLength = 2000;
// The chips are made in this order and retranslate() labels them by position, so the two must
// change together. A value that is not above zero stands for no due date.
constexpr int kQuickDays[] = {7, 14, 30, -1};

}  // namespace

QFuture<std::optional<Debt>> DebtFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                 const Options& options) {
    return OverlayRoute::present<Debt>(anchor, new DebtFormSheet(container, options), OverlayRoute::Kind::sheet);
}

// The debt is copied in, and its presence fixes the mode: the kind picker and goods section are
// built only for a new entry, which is why later methods test those pointers before using them.
DebtFormSheet::DebtFormSheet(ProviderContainer& container, const Options& options, QWidget* parent)
    : FormSheet(parent), m_container(container), m_debt(options.debt) {
    setObjectName(QStringLiteral("debtFormSheet"));
    const bool editing = m_debt.has_value();
    m_debtDate = editing ? m_debt->debtDate : Clock::today();
    // When editing, the debt's own values win and the initial ones in options are ignored. A new
    // entry with no kind given starts as qarz.
    m_dueDate = editing ? m_debt->dueDate : options.initialDueDate;
    m_kind = editing ? m_debt->kind : options.initialKind.value_or(DebtKind::qarz);

    m_handle = new SheetHandle({}, nullptr, this);
    body()->addWidget(m_handle);

    if (!editing) {
        m_kindPicker = new ChoiceChips(this);
        m_kindPicker->setObjectName(QStringLiteral("kindPicker"));
        connect(m_kindPicker, &ChoiceChips::chosen, this,
                [this](int index) { setKind(index == 0 ? DebtKind::qarz : DebtKind::qemdo); });
        m_kindCaption = makeLabel({}, "bodySmall", this);
        m_kindCaption->setProperty("tone", QStringLiteral("variant"));
        auto* kindBox = new QVBoxLayout;
        kindBox->setSpacing(4);
        kindBox->addWidget(m_kindPicker);
        kindBox->addWidget(m_kindCaption);
        body()->addLayout(kindBox);
    }

    m_customerTile = new QPushButton(this);
    m_customerTile->setObjectName(QStringLiteral("customerTile"));
    m_customerTile->setProperty("variant", QStringLiteral("outlined"));
    // A QPushButton takes its size hint from its own text and icon, not from a layout placed on
    // it, so the height for the avatar and two text lines is set by hand.
    m_customerTile->setMinimumHeight(60);
    m_customerTile->setEnabled(!editing);
    auto* tile = new QHBoxLayout(m_customerTile);
    tile->setContentsMargins(12, 6, 12, 6);
    tile->setSpacing(12);
    auto* avatarStack = m_avatarStack = new QStackedWidget(m_customerTile);
    auto* avatar = m_avatar = new CustomerAvatar({}, 18, avatarStack);
    auto* searchIcon = new QLabel(avatarStack);
    searchIcon->setAlignment(Qt::AlignCenter);
    searchIcon->setPixmap(appIconPixmap(AppIcon::search, 22, AppTheme::current().colors.onSurfaceVariant,
                                        devicePixelRatioF()));
    // The order gives the pages their numbers: refresh() shows page 0, the search icon, until a
    // customer is set, then page 1, the avatar.
    avatarStack->addWidget(searchIcon);
    avatarStack->addWidget(avatar);
    avatarStack->setFixedSize(36, 36);
    // The tile's children let mouse events through, so a click anywhere on it reaches the button
    // beneath. A new child widget needs the same attribute.
    avatarStack->setAttribute(Qt::WA_TransparentForMouseEvents);
    tile->addWidget(avatarStack);
    auto* who = new QVBoxLayout;
    who->setSpacing(0);
    m_customerLabel = makeLabel({}, "labelSmall", m_customerTile);
    m_customerLabel->setProperty("tone", QStringLiteral("variant"));
    m_customerName = makeLabel({}, "bodyLarge", m_customerTile);
    m_customerLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_customerName->setAttribute(Qt::WA_TransparentForMouseEvents);
    who->addWidget(m_customerLabel);
    who->addWidget(m_customerName);
    tile->addLayout(who, 1);
    if (!editing) {
        auto* chevron = makeLabel(QStringLiteral("›"), "titleLarge", m_customerTile);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->addWidget(chevron);
    }
    connect(m_customerTile, &QPushButton::clicked, this, [this] { pickCustomer(); });
    body()->addWidget(m_customerTile);

    m_amount = new MoneyField({}, this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setValidator(&MoneyField::amountRule);
    m_amount->setKeyboardAction(AppTextField::KeyboardAction::next);
    // A new entry starts at its amount from the moment the sheet opens: the
    // customer loads later, and keys typed meanwhile must not be lost.
    if (!editing) m_amount->setAutofocus(true);
    if (editing) {
        m_amount->setValue(m_debt->amount);
    } else if (options.initialAmount) {
        m_amount->setValue(*options.initialAmount);
    }
    // Connected after the amount has been filled in, because m_schedule is created only further
    // down: a change reported earlier would call refresh() on an editor that does not exist yet.
    connect(m_amount->lineEdit(), &QLineEdit::textChanged, this, [this] { m_schedule->refresh(); });
    body()->addWidget(m_amount);

    m_description = new AppTextField({}, this);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setMaxLength(kDescriptionLength);
    m_description->setKeyboardAction(AppTextField::KeyboardAction::next);
    if (editing) m_description->setText(m_debt->description.value_or(QString()));
    body()->addWidget(m_description);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_dateTile = new DateTile(this);
    m_dateTile->setObjectName(QStringLiteral("debtDateTile"));
    // The debt date orders the allocation of payments; the update call cannot
    // change it, so an edit shows it without offering a change.
    m_dateTile->setEnabled(!editing);
    connect(m_dateTile, &QPushButton::clicked, this, [this] { pickDebtDate(); });
    m_dueTile = new DateTile(this);
    m_dueTile->setObjectName(QStringLiteral("dueDateTile"));
    // Clearing takes the same path as the last quick chip: setQuickDue() without days empties the
    // due date and refreshes the tile.
    m_dueTile->setClearAction([this] { setQuickDue(std::nullopt); });
    connect(m_dueTile, &QPushButton::clicked, this, [this] { pickDueDate(); });
    dates->addWidget(m_dateTile, 1);
    dates->addWidget(m_dueTile, 1);
    body()->addLayout(dates);

    auto* quick = new QHBoxLayout;
    quick->setSpacing(8);
    for (int days : kQuickDays) {
        auto* chip = new QPushButton(this);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCursor(Qt::PointingHandCursor);
        // The days are captured by value, as the loop variable is gone by the time a chip is
        // clicked.
        connect(chip, &QPushButton::clicked, this, [this, days] {
            setQuickDue(days > 0 ? std::optional<int>(days) : std::nullopt);
        });
        quick->addWidget(chip);
        m_quickChips.append(chip);
    }
    quick->addStretch(1);
    body()->addLayout(quick);

    // The editor gets functions instead of values, so each time it asks it sees the amount text
    // and the dates as they are then, and nothing has to be copied to it when they change.
    m_schedule = new ScheduleEditor({[this] { return m_amount->text(); }, [this] { return m_dueDate; },
                                     [this] { return m_debtDate; }},
                                    this);
    if (editing) {
        QList<InstallmentDraft> rows;
        for (const Installment& part : m_debt->installments) rows.append({part.dueDate, part.amount});
        m_schedule->setRows(rows);
        // The paid sum is amount less remaining, so 90,000 with 50,000 remaining passes 40,000.
        m_schedule->setPaid(m_debt->amount - m_debt->remaining);
    }
    body()->addWidget(m_schedule);
    connect(m_schedule, &ScheduleEditor::enterPastLastRow, this, [this] { enterPastSchedule(); });

    // Goods lines are sent only with a new debt; the changes built in write() have no items. In an
    // edit this section does not exist, and addItem() returns at once.
    if (!editing) {
        m_items = new QWidget(this);
        m_items->setObjectName(QStringLiteral("itemsSection"));
        auto* items = new QVBoxLayout(m_items);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(8);
        auto* header = new QHBoxLayout;
        m_itemsTitle = makeLabel({}, "titleSmall", m_items);
        m_itemsTotal = new MoneyText(0, m_items);
        m_itemsTotal->setSuffix(true);
        header->addWidget(m_itemsTitle, 1);
        header->addWidget(m_itemsTotal);
        items->addLayout(header);
        m_itemLines = new QVBoxLayout;
        m_itemLines->setSpacing(12);
        items->addLayout(m_itemLines);
        m_addItem = new QPushButton(m_items);
        m_addItem->setObjectName(QStringLiteral("addItemButton"));
        m_addItem->setProperty("variant", QStringLiteral("text"));
        connect(m_addItem, &QPushButton::clicked, this, [this] { addItem(); });
        items->addWidget(m_addItem, 0, Qt::AlignLeft);
        body()->addWidget(m_items);
    }

    // Created after the other controls, so it also comes last in the default Tab order;
    // orderItemTabs() has to fit later goods lines in before it.
    m_save = addSaveButton({}, [this] { save(); });
    // The kind is read when the signal arrives, so the message matches what the user finally
    // chose.
    connect(this, &FormSheet::saved, this, [this] { AppSnackbar::success(this, debtSavedText(m_kind, AppL10n::of())); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &DebtFormSheet::retranslate);

    // Most labels above were made empty and get their text here. It has to wait until the chips
    // and the Save button exist, since it uses them, and it ends with the first refresh().
    retranslate();
    const std::optional<QString> customerId = editing ? std::optional<QString>(m_debt->customerId) : options.customerId;
    // Started last, as the reply goes through setCustomer() and refresh(), which need the whole
    // form. Until then the tile asks for a customer.
    if (customerId) loadCustomer(*customerId);
}

// Runs once from the constructor and again on each language change. It replaces labels and leaves
// typed text alone; the closing refresh() renews the texts that depend on state, such as the title
// and the formatted dates.
void DebtFormSheet::retranslate() {
    if (m_kindPicker) m_kindPicker->setLabels({t::kindLoan(), t::kindCredit()});
    m_customerLabel->setText(t::customer());
    m_description->setLabel(t::description());
    m_dateTile->setLabel(t::date());
    m_dueTile->setLabel(t::dueDate());
    m_quickChips[0]->setText(t::oneWeek());
    m_quickChips[1]->setText(t::twoWeeks());
    m_quickChips[2]->setText(t::oneMonth());
    m_quickChips[3]->setText(t::noDueDate());
    if (m_itemsTitle) m_itemsTitle->setText(t::items());
    if (m_addItem) m_addItem->setText(QStringLiteral("+  ") + t::addItem());
    for (const ItemRow& row : m_itemRows) {
        row.name->setLabel(t::itemName());
        row.quantity->setLabel(t::quantity());
        row.unit->setLabel(t::unit());
        row.price->setLabel(t::price());
    }
    m_save->setLabel(t::save());
    refresh();
}

// Derives what is shown from the members and can be called at any time after construction. It does
// not write to the amount or the goods fields, so onItemsChanged() can call it without setting off
// another change.
void DebtFormSheet::refresh() {
    const bool editing = m_debt.has_value();
    m_handle->setTitle(editing ? t::editEntry() : (m_kind == DebtKind::qarz ? t::newLoan() : t::newCredit()));
    if (m_kindPicker) m_kindPicker->setSelected(m_kind == DebtKind::qarz ? 0 : 1);
    if (m_kindCaption) m_kindCaption->setText(m_kind == DebtKind::qarz ? t::cashWasLent() : t::goodsGiven());

    if (m_customer) {
        m_avatar->setName(m_customer->fullName);
        m_avatarStack->setCurrentIndex(1);
        m_customerName->setText(m_customer->fullName);
    } else {
        m_avatarStack->setCurrentIndex(0);
        m_customerName->setText(t::selectCustomer());
    }

    // One complete goods line is enough to disable the amount, because from then on the lines
    // determine it.
    const bool items = hasCompleteItem(itemInputs());
    // A credit shows the field's own label ("Amount").
    m_amount->setLabel(m_kind == DebtKind::qarz ? t::amountGiven() : texts::shared::amountLabel());
    // Two separate reasons to lock the field, with a help text for each. They do not meet:
    // amountLocked() needs an existing debt, and goods lines exist only on a new one.
    m_amount->setEnabled(!amountLocked() && !items);
    m_amount->setHelpText(amountLocked() ? t::amountLocked() : (items ? t::items() : QString()));

    m_dateTile->setValue(AppDate::day(m_debtDate, activeLocaleTag()));
    m_dueTile->setValue(m_dueDate ? AppDate::day(*m_dueDate, activeLocaleTag()) : t::noDueDate());
    m_dueTile->setClearVisible(m_dueDate.has_value());
    if (m_items) m_items->setVisible(m_kind == DebtKind::qemdo);
    if (m_itemsTotal) {
        m_itemsTotal->setVisible(!m_itemRows.isEmpty());
        // Updated even while hidden, so the figure is right as soon as the first line makes it
        // visible.
        m_itemsTotal->setAmount(itemsTotal(itemInputs()));
    }
}

// True once at least 1 has been paid on an existing debt: 100,000 with 99,999 remaining is locked,
// with 100,000 remaining it is not. write() asks the same question before it sends an amount.
bool DebtFormSheet::amountLocked() const {
    return m_debt && m_debt->amount - m_debt->remaining >= 1;
}

void DebtFormSheet::setKind(DebtKind kind) {
    // The kind is fixed once a debt exists. The picker is absent in an edit, and this guard covers
    // direct calls.
    if (m_debt) return;
    m_kind = kind;
    refresh();
}

void DebtFormSheet::setCustomer(const Customer& customer) {
    m_customer = customer;
    refresh();
    // With the customer known, a new entry continues at the amount. An edit leaves the focus where
    // it is, as its customer is loaded without the user asking.
    if (!m_debt) m_amount->setFocus(Qt::OtherFocusReason);
}

// Days are counted from the debt date, not from today: a debt dated 1 March with 30 days is due on
// 31 March. No value means no due date.
void DebtFormSheet::setQuickDue(std::optional<int> days) {
    m_dueDate = days ? std::optional<QDate>(m_debtDate.addDays(*days)) : std::nullopt;
    refresh();
}

void DebtFormSheet::setDebtDate(const QDate& date) {
    if (m_debt) return;
    // Only the debt date moves. A due date set earlier through a quick chip stays as it was and is
    // not counted again.
    m_debtDate = date;
    refresh();
}

void DebtFormSheet::setDueDate(std::optional<QDate> date) {
    m_dueDate = date;
    refresh();
}

void DebtFormSheet::loadCustomer(const QString& id) {
    auto repository = m_container.read(customerRepositoryProvider);
    // Without a repository nothing is loaded and nothing is reported; the tile keeps its present
    // content.
    if (!repository) return;
    whenDone(repository->findById(id), this, [this](QFuture<std::optional<Customer>>& done) {
        try {
            // result() rethrows what the lookup threw, so it has to be called inside the try for
            // the failure to reach the snackbar. An id with no customer behind it gives an empty
            // optional and changes nothing.
            if (const std::optional<Customer> found = done.result()) setCustomer(*found);
        } catch (...) {
            AppSnackbar::error(this, describeFailure(std::current_exception()));
        }
    });
}

void DebtFormSheet::pickCustomer() {
    if (m_debt) return;
    thenOn(CustomerPicker::show(this, m_container), this, [this](std::optional<Customer> picked) {
        // Only the id of the picked customer is used; the record shown on the tile is then read
        // from the repository, by the same path as a customer given at opening.
        if (picked) loadCustomer(picked->id);
    });
}

void DebtFormSheet::pickDebtDate() {
    if (m_debt) return;
    thenOn(pickDate(this, m_debtDate, QDate(2020, 1, 1), lastAllowedDate(5)), this,
           [this](std::optional<QDate> picked) {
               if (picked) setDebtDate(*picked);
           });
}

void DebtFormSheet::pickDueDate() {
    // Without a due date the calendar opens at the debt date. Unlike the debt date, this one may
    // be changed in an edit, so there is no guard here.
    thenOn(pickDate(this, m_dueDate.value_or(m_debtDate), QDate(2020, 1, 1), lastAllowedDate(5)), this,
           [this](std::optional<QDate> picked) {
               if (picked) setDueDate(*picked);
           });
}

// Builds one goods line, puts it at the end of the list and moves the keyboard to its name. The
// fields are filled and connected before the row joins m_itemRows, and the Tab order is set after
// that because it is built from that list.
void DebtFormSheet::addItem() {
    if (!m_itemLines) return;
    ItemRow row{};
    row.block = new QWidget(m_items);
    auto* block = new QVBoxLayout(row.block);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(6);
    auto* top = new QHBoxLayout;
    row.name = new AppTextField(t::itemName(), row.block);
    row.name->setMaxLength(kItemNameLength);
    row.name->setKeyboardAction(AppTextField::KeyboardAction::next);
    // The block's address identifies the line in callbacks, since an index goes stale: when the
    // first of three lines is removed, the third moves from index 2 to 1. Each callback looks up
    // the current index when it runs.
    QWidget* key = row.block;
    row.remove = new IconButton(AppIcon::close, t::remove(), [this, key] {
        for (int i = 0; i < m_itemRows.size(); ++i) {
            if (m_itemRows[i].block == key) return askRemoveItem(i);
        }
    }, row.block);
    row.remove->setObjectName(QStringLiteral("removeItemButton"));
    auto* remove = row.remove;
    top->addWidget(row.name, 1);
    top->addWidget(remove, 0, Qt::AlignBottom);
    block->addLayout(top);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(8);
    row.quantity = new AppTextField(t::quantity(), row.block);
    // The preset quantity is the value itemHasInput() treats as untouched, so the two must stay
    // the same. It is set before the change signals are connected and therefore does not start a
    // recalculation.
    row.quantity->setText(QStringLiteral("1"));
    row.quantity->setMaxLength(16);
    row.quantity->setKeyboard(Qt::ImhFormattedNumbersOnly);
    row.quantity->setKeyboardAction(AppTextField::KeyboardAction::next);
    row.unit = new AppTextField(t::unit(), row.block);
    row.unit->setMaxLength(kItemUnitLength);
    row.unit->setKeyboardAction(AppTextField::KeyboardAction::next);
    // A money field as every amount is, read the one way; Enter after it is
    // the line's own (below), not the field's next.
    auto* price = new MoneyField(t::price(), row.block);
    price->setKeyboardAction(AppTextField::KeyboardAction::none);
    row.price = price;
    // Enter after a price goes on to the next line, never to Save: a credit
    // of several goods is typed line after line, and Ctrl+Enter saves it.
    connect(row.price, &AppTextField::submitted, this, [this, key] { enterFromPrice(key); });
    figures->addWidget(row.quantity, 2);
    figures->addWidget(row.unit, 2);
    figures->addWidget(row.price, 3);
    block->addLayout(figures);
    for (AppTextField* field : {row.name, row.quantity, row.unit, row.price}) {
        // All four fields report to the same handler, which totals every line again, so no running
        // sum has to be kept in step.
        connect(field->lineEdit(), &QLineEdit::textChanged, this, [this] { onItemsChanged(); });
    }
    m_itemLines->addWidget(row.block);
    // Shown now, not on the next turn of the event loop: a name typed and
    // Enter pressed at once must find the quantity below it.
    row.block->show();
    m_itemRows.append(row);
    orderItemTabs();
    row.name->setFocus(Qt::TabFocusReason);
    refresh();
}

// Enter moves to the next line's name if there is one. On the last line it adds another when
// something was typed there, and goes to Save when nothing was.
void DebtFormSheet::enterFromPrice(QWidget* line) {
    int index = -1;
    for (int i = 0; i < m_itemRows.size(); ++i) {
        if (m_itemRows[i].block == line) index = i;
    }
    // No match means the line is no longer in the list, and Enter then does nothing.
    if (index < 0) return;
    if (index + 1 < m_itemRows.size()) {
        m_itemRows[index + 1].name->setFocus(Qt::TabFocusReason);
    } else if (itemHasInput(index)) {
        addItem();
    } else {
        // An empty last line ends the list: the keyboard goes to Save, which
        // the next Enter presses.
        focusWithRing(m_save);
    }
}

void DebtFormSheet::enterPastSchedule() {
    // Below the schedule come a credit's goods lines, then Save; Enter from
    // the schedule only ever moves there, and the next Enter on Save saves.
    if (m_items && m_items->isVisibleTo(this) && !m_itemRows.isEmpty()) {
        // Reached only when the section is not hidden within the sheet and has at least one line,
        // so first() has something to return. refresh() hides it for a loan, and an edit has none.
        m_itemRows.first().name->setFocus(Qt::TabFocusReason);
    } else {
        focusWithRing(m_save);
    }
}

void DebtFormSheet::orderItemTabs() {
    // Lines are made after Save, so Qt would put them last: Tab walks them
    // where they stand instead, as read (name, its remove button, quantity,
    // unit, price), then "Add item", then Save. They follow whatever the
    // schedule above ends with.
    QWidget* previous = m_addItem->previousInFocusChain();
    // Walks back along the focus chain from "Add item", past everything inside the goods section
    // and past widgets Tab does not stop at. What remains is the last Tab stop before the section,
    // to which the lines are attached.
    while (previous && previous != this &&
           (m_items->isAncestorOf(previous) || previous == m_items || !(previous->focusPolicy() & Qt::TabFocus))) {
        previous = previous->previousInFocusChain();
    }
    // The chain is circular, so the walk may come round to the sheet itself. With no stop found
    // before the section, the existing order is left alone.
    if (!previous || previous == this) return;
    for (const ItemRow& row : std::as_const(m_itemRows)) {
        for (QWidget* stop : {static_cast<QWidget*>(row.name->lineEdit()), static_cast<QWidget*>(row.remove),
                              static_cast<QWidget*>(row.quantity->lineEdit()),
                              static_cast<QWidget*>(row.unit->lineEdit()), static_cast<QWidget*>(row.price->lineEdit())}) {
            // setTabOrder() places its second widget right after its first, so each stop becomes
            // the anchor for the next. The inner line edits are used for the text fields, as in
            // the focus handling of the rest of the line.
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
    // Joins the end of the last line to the two buttons. With no lines left, previous is still the
    // stop before the section, and the link is correct as well.
    QWidget::setTabOrder(previous, m_addItem);
    QWidget::setTabOrder(m_addItem, m_save);
}

// Tells whether removing the line would lose anything typed. Spaces do not count, and neither does
// a quantity that is empty or the preset 1: a line with just 1 has no input, one with just 2 has.
bool DebtFormSheet::itemHasInput(int index) const {
    const ItemRow& row = m_itemRows.at(index);
    const QString quantity = row.quantity->text().trimmed();
    return !row.name->text().trimmed().isEmpty() || !row.unit->text().trimmed().isEmpty() ||
           !row.price->text().trimmed().isEmpty() || (!quantity.isEmpty() && quantity != QStringLiteral("1"));
}

void DebtFormSheet::askRemoveItem(int index) {
    if (index < 0 || index >= m_itemRows.size()) return;
    // An empty line goes at once; one with something in it only once the
    // user says so: its price is part of the debt's amount.
    if (!itemHasInput(index)) return removeItem(index);
    // The dialog answers later, when lines may have moved or gone, so the block is kept instead of
    // the index and searched for again on yes. If it is no longer in the list, nothing is removed.
    QWidget* key = m_itemRows[index].block;
    thenOn(ConfirmDialog::show(this, t::removeItemTitle(), t::removeItemMessage(), t::remove(), true), this,
           [this, key](bool yes) {
               if (!yes) return;
               for (int i = 0; i < m_itemRows.size(); ++i) {
                   if (m_itemRows[i].block == key) return removeItem(i);
               }
           });
}

void DebtFormSheet::removeItem(int index) {
    if (index < 0 || index >= m_itemRows.size()) return;
    // Asked before the block goes, because afterwards the focus can no longer tell which line the
    // user was in.
    const bool hadFocus = m_itemRows[index].block->isAncestorOf(QApplication::focusWidget());
    delete m_itemRows.takeAt(index).block;
    // The amount must follow the lines that are left, and refresh() may unlock it when no complete
    // one remains.
    onItemsChanged();
    // The keyboard stays in the list: on the line that took the removed
    // one's place, else on "Add item".
    if (!hadFocus) return;
    // After removing the second of three lines, index 1 is the former third, which takes the
    // focus. After removing the last one, the index equals the size and "Add item" takes it.
    if (index < m_itemRows.size()) m_itemRows[index].name->setFocus(Qt::TabFocusReason);
    else m_addItem->setFocus(Qt::TabFocusReason);
}

QList<AppTextField*> DebtFormSheet::itemFields(int index) const {
    const ItemRow& row = m_itemRows.at(index);
    return {row.name, row.quantity, row.unit, row.price};
}

// Hands over the text exactly as typed, one entry per line and in screen order; incomplete lines
// are included, and the callers decide what counts.
QList<ItemLineInput> DebtFormSheet::itemInputs() const {
    QList<ItemLineInput> inputs;
    for (const ItemRow& row : m_itemRows) {
        inputs.append({row.name->text(), row.quantity->text(), row.unit->text(), row.price->text()});
    }
    return inputs;
}

void DebtFormSheet::onItemsChanged() {
    const qint64 total = itemsTotal(itemInputs());
    // A total of 13,000 replaces whatever the amount held, and the change also refreshes the
    // schedule through the amount's own signal. A total of 0, as when a line has no price yet,
    // leaves the amount standing.
    if (total > 0) m_amount->setValue(total);
    refresh();
}

// Passes submit() two steps: a check that reports problems and returns false to stop, and the
// write itself. What write() uses without testing has to be established in the check.
void DebtFormSheet::save() {
    submit<Debt>(
        [this] {
            // The result is kept instead of returned at once, so the schedule rows are checked as
            // well. In the loop below, validate() stands before the && so that it still runs after
            // an earlier failure and every bad row shows its error.
            bool valid = AppTextField::validateAll(this);
            // Schedule rows are checked whether or not they are on screen yet:
            // a row that is not an amount above zero is never saved as a part of 0.
            for (int row : invalidScheduleRows(m_schedule->rows())) valid = m_schedule->amountFieldOf(row)->validate() && valid;
            if (!valid) return false;
            // Compared only after all fields are valid, so the user is not told of a mismatch that
            // a mistyped figure caused.
            if (m_schedule->mismatch()) {
                AppSnackbar::error(this, t::scheduleMismatch());
                return false;
            }
            // An edit keeps its customer; only a new entry needs one chosen.
            if (!m_debt && !m_customer) {
                AppSnackbar::error(this, t::selectCustomer());
                return false;
            }
            // write() dereferences both the controller and the amount, so the absence of either
            // stops the save here.
            return m_container.read(ledgerControllerProvider) && m_amount->value().has_value();
        },
        [this] { return write(); });
}

// Must run only after the check in save() has passed: the amount, the controller and, for a new
// debt, the customer are dereferenced without another test.
QFuture<Debt> DebtFormSheet::write() {
    auto ledger = m_container.read(ledgerControllerProvider);
    const qint64 amount = *m_amount->value();
    const QString description = m_description->text().trimmed();
    // A description of spaces alone is sent as no description, not as an empty string.
    const std::optional<QString> describedAs = description.isEmpty() ? std::nullopt : std::optional<QString>(description);
    const QList<InstallmentDraft> drafts = scheduleDrafts(m_schedule->rows());
    if (!m_debt) {
        DebtRepository::NewDebt input;
        input.amount = amount;
        input.customerId = m_customer->id;
        input.debtDate = m_debtDate;
        input.description = describedAs;
        input.dueDate = m_dueDate;
        input.kind = m_kind;
        input.installments = drafts;
        for (const ItemLineInput& line : itemInputs()) {
            // A line without a total, for example one with just a name, is dropped without a
            // message. The check in save() does not count such lines as an error by itself.
            if (line.total()) input.items.append(line.toDraft());
        }
        return ledger->createDebt(input);
    }
    // An edit sends only what may still change. Customer, kind and debt date are not among the
    // changes, in line with the controls that are disabled or absent for an edit.
    DebtRepository::DebtChanges changes;
    changes.dueDate = m_dueDate;
    // An empty due date by itself could be read as "not changed", so the flag states that the debt
    // is to have none.
    changes.clearDueDate = !m_dueDate.has_value();
    // Left unset once something has been paid, so the update carries no amount at all instead of
    // repeating the old one.
    if (!amountLocked()) changes.amount = amount;
    changes.description = describedAs;
    // The stored instalments are passed along with the edited rows, so the outcome can depend on
    // whether the schedule differs from what the debt already has.
    changes.installments = changedSchedule(drafts, m_debt->installments);
    return ledger->updateDebt(m_debt->id, changes);
}

}  // namespace borvik

#include "moc_debt_form_sheet.cpp"
