/*
 * Records a new cash entry or edits an existing one in a single form. The constructor builds the
 * widgets, fills them from an edited entry, listens to the wallets, categories, open orders and
 * rate, and then starts the reads that bring hints, the entry's own wallet and the order's
 * currency. Choices and answers set members and end in refresh(), which reads the lists anew and
 * redraws the form from the members. walletInUse() decides the wallet for refresh(), the Enter key
 * and save() alike, so the wallet shown is the one saved.
 */
#include "features/cash/presentation/cash_entry_form_sheet.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_labels.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/cash_widgets.h"
#include "shared/widgets/time_picker.h"
#include "shared/widgets/date_picker.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

namespace {

// A labelled group of the form: its label over its content.
QWidget* labelledBox(QLabel** label, QWidget* content, QWidget* parent) {
    // The box becomes the content's parent, so hiding the box hides label and content together.
    // The label is handed back through the pointer for the caller to fill.
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    *label = makeLabel({}, "labelLarge", box);
    column->addWidget(*label);
    content->setParent(box);
    column->addWidget(content);
    return box;
}

}  // namespace

// For an edit, direction must be the entry's own: the form takes its categories from it and save()
// writes it into the entry.
QFuture<std::optional<CashEntry>> CashEntryFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                           CashDirection direction, const Options& options) {
    return OverlayRoute::present<CashEntry>(anchor, new CashEntryFormSheet(container, direction, options),
                                            OverlayRoute::Kind::sheet);
}

CashEntryFormSheet::CashEntryFormSheet(ProviderContainer& container, CashDirection direction, const Options& options,
                                       QWidget* parent)
    : FormSheet(parent), m_container(container), m_direction(direction), m_editing(options.entry) {
    setObjectName(QStringLiteral("cashEntryFormSheet"));
    // Kept in local time for the pickers and turned back to UTC in save().
    m_occurredAt = m_editing ? m_editing->occurredAt.toLocalTime() : Clock::nowUtc().toLocalTime();
    // An edited entry brings its own link, even when that is none; options.orderId counts for a
    // new entry.
    m_orderId = m_editing ? m_editing->orderId : options.orderId;

    const bool income = direction == CashDirection::income;
    const QColor arrowColor = income ? BalanceColors::current().advanceColor() : BalanceColors::current().debtColor();
    QLabel* arrow = makeCashIcon(income ? CashIcon::income : CashIcon::expense, 24, arrowColor, nullptr);
    const QString title = m_editing ? t::editEntry() : income ? t::newIncome() : t::newExpense();
    body()->addWidget(new SheetHandle(title, arrow, this));

    m_amount = new MoneyField({}, this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setValidator(&MoneyField::amountRule);
    m_amount->setAutofocus(!m_editing);
    body()->addWidget(m_amount);

    m_note = new AppTextField({}, this);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setPrefixIcon(cashIconOf(CashIcon::notes, AppTheme::current().colors.onSurfaceVariant));
    // The rule looks up the chosen category each time it runs: the same blank note may pass under
    // one category and be refused under one whose isOther() holds.
    m_note->setValidator([this](const QString& text) {
        const bool other = std::any_of(m_categoryList.begin(), m_categoryList.end(), [this](const CashCategory& c) {
            return m_categoryId && c.id == *m_categoryId && c.isOther();
        });
        return otherNoteRule(other, text);
    });
    // Enter follows the Save button's condition, which refresh() also takes from walletInUse().
    connect(m_note, &AppTextField::submitted, this, [this] {
        if (walletInUse()) save();
    });
    connect(m_note->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    body()->addWidget(m_note);

    m_hintRow = new QScrollArea(this);
    m_hintRow->setObjectName(QStringLiteral("recentNotes"));
    m_hintRow->setFrameShape(QFrame::NoFrame);
    m_hintRow->setWidgetResizable(true);
    m_hintRow->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hintRow->setFixedHeight(40);
    auto* hintInner = new QWidget(m_hintRow);
    m_hintLayout = new QHBoxLayout(hintInner);
    m_hintLayout->setContentsMargins(0, 0, 0, 0);
    m_hintLayout->setSpacing(8);
    // This stretch stays the last item; renderHints() puts the chips in front of it.
    m_hintLayout->addStretch(1);
    m_hintRow->setWidget(hintInner);
    body()->addWidget(m_hintRow);

    QLabel* categoryLabel = nullptr;
    m_categories = new ChoiceChips;
    m_categories->setObjectName(QStringLiteral("categoryChips"));
    m_categoryBox = labelledBox(&categoryLabel, m_categories, this);
    categoryLabel->setText(t::category());
    // A chip's index is a place in m_categoryList as refresh() last read it; the bounds test
    // covers an index that list does not have.
    connect(m_categories, &ChoiceChips::chosen, this, [this](int index) {
        if (index >= 0 && index < m_categoryList.size()) chooseCategory(m_categoryList[index].id);
    });
    body()->addWidget(m_categoryBox);

    m_otherWarning = makeLabel(t::otherNeedsNote(), "bodySmall", this);
    m_otherWarning->setObjectName(QStringLiteral("otherWarning"));
    m_otherWarning->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.error.name()));
    body()->addWidget(m_otherWarning);

    m_noWallets = makeLabel(t::noWallets(), "bodySmall", this);
    m_noWallets->setObjectName(QStringLiteral("noWallets"));
    body()->addWidget(m_noWallets);
    QLabel* walletLabel = nullptr;
    m_wallets = new ChoiceChips;
    m_wallets->setObjectName(QStringLiteral("walletChips"));
    m_walletBox = labelledBox(&walletLabel, m_wallets, this);
    walletLabel->setText(t::wallet());
    // Choosing the chosen wallet again chooses it again: nothing to undo.
    connect(m_wallets, &ChoiceChips::chosen, this, [this](int index) {
        if (index >= 0 && index < m_walletList.size()) chooseWallet(m_walletList[index].id);
    });
    body()->addWidget(m_walletBox);

    m_rate = new MoneyField({}, this);
    m_rate->setObjectName(QStringLiteral("rateField"));
    // Here the rule stands alone: unlike the balance sheet, no exception is made for empty text.
    m_rate->setValidator(&rateRule);
    m_rate->setHelpText(t::rateSaved());
    body()->addWidget(m_rate);
    m_converted = makeLabel({}, "bodyMedium", this);
    m_converted->setObjectName(QStringLiteral("convertedFigure"));
    m_converted->setProperty("tone", QStringLiteral("variant"));
    body()->addWidget(m_converted);
    for (MoneyField* field : {m_amount, m_rate}) {
        connect(field->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    }

    m_detailsHeader = new QPushButton(this);
    m_detailsHeader->setObjectName(QStringLiteral("detailsHeader"));
    m_detailsHeader->setProperty("variant", QStringLiteral("text"));
    m_detailsHeader->setMinimumHeight(44);
    // Opened with the mouse, the details leave the keyboard in the field being
    // typed in, where Enter saves; a focused header would take Enter and
    // close them again.
    m_detailsHeader->setFocusPolicy(Qt::TabFocus);
    auto* header = new QHBoxLayout(m_detailsHeader);
    header->setContentsMargins(4, 0, 8, 0);
    header->setSpacing(8);
    m_detailsIcon = new QLabel(m_detailsHeader);
    header->addWidget(m_detailsIcon);
    auto* detailsText = makeLabel(t::details(), "labelLarge", m_detailsHeader);
    header->addWidget(detailsText, 1);
    m_detailsWhen = makeLabel({}, "labelMedium", m_detailsHeader);
    m_detailsWhen->setProperty("tone", QStringLiteral("variant"));
    header->addWidget(m_detailsWhen);
    // Clicks on the labels have to reach the button they lie on.
    for (QWidget* part : {static_cast<QWidget*>(m_detailsIcon), static_cast<QWidget*>(detailsText),
                          static_cast<QWidget*>(m_detailsWhen)}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(m_detailsHeader, &QPushButton::clicked, this, [this] { toggleDetails(); });
    body()->addWidget(m_detailsHeader);

    m_details = new QWidget(this);
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(12);
    m_whenTile = new DateTile(m_details);
    m_whenTile->setObjectName(QStringLiteral("whenTile"));
    m_whenTile->setIcon(AppIcon::schedule);
    connect(m_whenTile, &QPushButton::clicked, this, [this] { pickWhen(); });
    details->addWidget(m_whenTile);
    m_counterparty = new AppTextField({}, m_details);
    m_counterparty->setObjectName(QStringLiteral("counterpartyField"));
    m_counterparty->setPrefixIcon(cashIconOf(CashIcon::person, AppTheme::current().colors.onSurfaceVariant));
    m_counterparty->setMaxLength(200);
    // The last field of the open details: Enter saves, as in the note.
    connect(m_counterparty, &AppTextField::submitted, this, [this] {
        if (walletInUse()) save();
    });
    details->addWidget(m_counterparty);
    QLabel* orderLabel = nullptr;
    m_orders = new ChoiceChips;
    m_orders->setObjectName(QStringLiteral("orderChips"));
    m_orderBox = labelledBox(&orderLabel, m_orders, m_details);
    orderLabel->setText(t::order());
    // Chip 0 is "no order", so chip 3 stands for m_orderList[2].
    connect(m_orders, &ChoiceChips::chosen, this, [this](int index) {
        if (index == 0) chooseOrder(std::nullopt);
        else if (index - 1 < m_orderList.size()) chooseOrder(m_orderList[index - 1].id);
    });
    details->addWidget(m_orderBox);
    body()->addWidget(m_details);

    m_save = addSaveButton(t::save(), [this] { save(); });
    // "Saved" stays on the page once the sheet has closed.
    connect(this, &FormSheet::saved, this, [this] { AppSnackbar::success(OverlayHost::hostFor(this), t::saved()); });

    // Setting a text fires textChanged and with it refresh(), which touches the Save button and
    // the details, so the filling waits until the widgets exist. The entry keeps its stored rate
    // because the prefill is switched off, and the details open at once when they hold a
    // counterparty or an order.
    if (m_editing) {
        m_amount->setValue(m_editing->amount);
        m_accountId = m_editing->accountId;
        m_categoryId = m_editing->categoryId;
        m_counterparty->setText(m_editing->counterparty.value_or(QString()));
        m_note->setText(m_editing->note.value_or(QString()));
        if (m_editing->rateToUzs) m_rate->setValue(*m_editing->rateToUzs);
        m_ratePrefill = false;
        m_detailsOpen = !m_editing->counterparty.value_or(QString()).isEmpty() || m_editing->orderId.has_value();
    }

    m_container.listen(cashAccountsProvider, this, [this] { refresh(); });
    m_container.listen(cashCategoriesProvider(m_direction), this, [this] { refresh(); });
    m_container.listen(openOrdersProvider, this, [this] { refresh(); });
    m_container.listen(lastRateProvider(Currency::usd), this, [this] { refresh(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, [this] { refresh(); });
    // Draws what is known now; the reads started below refresh again as their answers come in.
    refresh();
    loadHints();
    loadOwnWallet();
    loadOrderCurrency();
}

// Lets a new entry opened from an order start in a wallet of the order's currency. An order that
// cannot be read or is not found changes nothing, and the usual wallet stays.
void CashEntryFormSheet::loadOrderCurrency() {
    const std::shared_ptr<CashDao> dao = m_container.read(cashDaoProvider);
    if (m_editing || !m_orderId || !dao) return;
    whenDone(dao->findOrder(*m_orderId), this, [this](QFuture<std::optional<CashOrder>>& done) {
        std::optional<CashOrder> order;
        try {
            order = done.result();
        } catch (...) {
        }
        if (!order) return;
        m_orderCurrency = order->currency;
        refresh();
    });
}

// The order of the tests is the rule. For a new entry the order's currency comes first, until a
// wallet chip is picked; then m_accountId, whether picked, remembered or the edited entry's; then
// the first wallet. So with a so'm wallet used last and an order in dollars, the first dollar
// wallet is taken; with no dollar wallet, the so'm one.
std::optional<CashAccount> CashEntryFormSheet::walletInUse() const {
    if (!m_editing && !m_walletPicked && m_orderCurrency) {
        for (const CashAccount& wallet : m_walletList) {
            if (wallet.currency == *m_orderCurrency) return wallet;
        }
    }
    for (const CashAccount& wallet : m_walletList) {
        if (m_accountId && wallet.id == *m_accountId) return wallet;
    }
    // An edited entry stays in its own wallet (archived ones too) until the
    // owner picks another: never a silent move to another wallet or currency.
    if (m_editing || m_walletList.isEmpty()) return std::nullopt;
    return m_walletList.first();
}

// The provider's list may lack the wallet of an edited entry, so it is read by id and refresh()
// adds it to the chips.
void CashEntryFormSheet::loadOwnWallet() {
    const std::shared_ptr<CashDao> dao = m_container.read(cashDaoProvider);
    if (!m_editing || !dao) return;
    thenOn(dao->findAccount(m_editing->accountId), this, [this](QFuture<std::optional<CashAccount>> done) {
        try {
            m_ownWallet = done.result();
        } catch (...) {
            // Unread, the entry cannot be saved until another wallet is picked.
        }
        refresh();
    });
}

void CashEntryFormSheet::chooseWallet(const QString& id) {
    m_accountId = id;
    // From here on the order's currency no longer leads the choice.
    m_walletPicked = true;
    refresh();
}

void CashEntryFormSheet::chooseCategory(const QString& id) {
    m_categoryId = id;
    refresh();
    // A warning under the note follows the choice at once.
    if (!m_note->errorText().isEmpty()) m_note->validate();
}

void CashEntryFormSheet::chooseOrder(const std::optional<QString>& id) {
    m_orderId = id;
    // An order chosen here leads the wallet as one the entry was opened from.
    for (const CashOrder& order : m_orderList) {
        if (id && order.id == *id) m_orderCurrency = order.currency;
    }
    refresh();
}

void CashEntryFormSheet::setOccurredAt(const QDateTime& local) {
    m_occurredAt = local;
    refresh();
}

void CashEntryFormSheet::toggleDetails() {
    m_detailsOpen = !m_detailsOpen;
    refresh();
}

// Fetches recent notes for the chips and, for a new entry, the wallet last used in this direction.
void CashEntryFormSheet::loadHints() {
    const std::shared_ptr<CashDao> dao = m_container.read(cashDaoProvider);
    if (!dao) return;
    // Without hints the form works as well: a failed read tells nothing.
    const auto apply = [this](const QList<RecentNote>& notes, const std::optional<QString>& lastWallet) {
        m_hints = notes;
        // The owner may have picked a wallet while the read ran; that pick is kept.
        if (!m_accountId && lastWallet) m_accountId = lastWallet;
        m_hintsLoaded = true;
        renderHints();
        refresh();
    };
    QFuture<QList<RecentNote>> notes = dao->recentNotes(m_direction);
    // An edit has its wallet already, so the last one is not asked for.
    if (m_editing) {
        thenOn(notes, this, [apply](QFuture<QList<RecentNote>> done) {
            QList<RecentNote> read;
            try {
                read = done.result();
            } catch (...) {
            }
            apply(read, std::nullopt);
        });
        return;
    }
    // Both are jobs of the one database worker, done in order: the second
    // finishing means the first has, so nothing here waits on the worker.
    thenOn(dao->lastAccountId(m_direction), this, [apply, notes](QFuture<std::optional<QString>> done) mutable {
        QList<RecentNote> read;
        std::optional<QString> lastWallet;
        try {
            // If the notes fail, the last wallet stays unread as well, and walletInUse() may fall
            // back to the first in the list.
            read = notes.result();
            lastWallet = done.result();
        } catch (...) {
        }
        apply(read, lastWallet);
    });
}

void CashEntryFormSheet::renderHints() {
    // Old chips are deleted first, as a second call would otherwise add to them.
    for (QPushButton* chip : m_hintChips) delete chip;
    m_hintChips.clear();
    if (m_editing) return;
    for (const RecentNote& hint : m_hints) {
        auto* chip = new QPushButton(hint.note, m_hintRow->widget());
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCursor(Qt::PointingHandCursor);
        // The hint is captured by value, so the chip does not depend on m_hints. One click gives
        // both the note and, where the hint has one, its category.
        connect(chip, &QPushButton::clicked, this, [this, hint] {
            m_note->setText(hint.note);
            if (hint.categoryId) chooseCategory(*hint.categoryId);
        });
        // With two chips and the stretch, count() is 3 and the new chip goes in at 2, after the
        // chips and before the stretch.
        m_hintLayout->insertWidget(m_hintLayout->count() - 1, chip);
        m_hintChips.append(chip);
    }
}

// Redraws the whole form from the members and the providers and may run on a keystroke, so it must
// be repeatable. The lists are read first because walletInUse() and the chip handlers work from
// them. Setting the rate further down fires textChanged and calls refresh() again from within.
void CashEntryFormSheet::refresh() {
    const ColorScheme& colors = AppTheme::current().colors;
    // A list with no value yet counts as empty: until a wallet is known, the form shows the
    // no-wallets line and Save stays off.
    m_walletList = m_container.read(cashAccountsProvider)->state().valueOr({});
    // Appended last so that an edited entry's wallet has a chip even when the provider leaves it
    // out.
    if (m_ownWallet && !m_walletList.contains(*m_ownWallet)) m_walletList.append(*m_ownWallet);
    m_categoryList = m_container.read(cashCategoriesProvider(m_direction))->state().valueOr({});
    m_orderList = m_container.read(openOrdersProvider)->state().valueOr({});
    const std::optional<CashAccount> wallet = walletInUse();
    const bool income = m_direction == CashDirection::income;

    // The suffix first: a money field gives its label back to "Amount" when it changes.
    m_amount->setSuffix(wallet && wallet->currency != Currency::uzs ? currencyCode(wallet->currency) : QString());
    m_amount->setLabel(wallet ? texts::shared::amountLabel() + QStringLiteral(" · ") + currencyCode(wallet->currency)
                              : texts::shared::amountLabel());
    m_note->setLabel(income ? t::noteIncome() : t::noteExpense());
    m_note->setHint(income ? t::noteHintIncome() : t::noteHintExpense());
    m_hintRow->setVisible(!m_editing && !m_hintChips.isEmpty());

    m_categoryBox->setVisible(!m_categoryList.isEmpty());
    QStringList categoryNames;
    // Stays -1 when the chosen category is not in the list; the chips then show none chosen, but
    // m_categoryId is kept and saved.
    int chosenCategory = -1;
    bool otherChosen = false;
    for (int i = 0; i < m_categoryList.size(); ++i) {
        categoryNames << m_categoryList[i].name;
        if (m_categoryId && m_categoryList[i].id == *m_categoryId) {
            chosenCategory = i;
            otherChosen = m_categoryList[i].isOther();
        }
    }
    m_categories->setLabels(categoryNames);
    if (chosenCategory >= 0) m_categories->setSelected(chosenCategory);
    else m_categories->clearSelection();
    // A note of spaces alone counts as blank here.
    m_otherWarning->setVisible(otherChosen && m_note->text().trimmed().isEmpty());

    m_noWallets->setVisible(m_walletList.isEmpty());
    m_walletBox->setVisible(!m_walletList.isEmpty());
    QStringList walletNames;
    for (const CashAccount& w : m_walletList) walletNames << w.name + QStringLiteral(" · ") + currencyCode(w.currency);
    // The form refreshes on every key of the note: the chips are drawn again
    // only when the wallets are not the ones they show.
    if (walletNames != m_walletNames) {
        m_walletNames = walletNames;
        m_wallets->setLabels(walletNames);
        for (int i = 0; i < m_walletList.size(); ++i) {
            m_wallets->chip(i)->setIcon(cashIconOf(walletIcon(m_walletList[i].kind), colors.onSurfaceVariant));
        }
    }
    // The selection is set on each refresh, since the wallet in use can change while the names
    // stay the same, as when an order's currency arrives.
    for (int i = 0; i < m_walletList.size(); ++i) {
        if (wallet && m_walletList[i].id == wallet->id) m_wallets->setSelected(i);
    }

    const bool foreign = wallet && wallet->currency != Currency::uzs;
    m_rate->setVisible(foreign);
    // The so'm the entry counts as, before Save: a figure typed in the wrong
    // currency shows at once.
    QString converted;
    if (foreign) {
        const std::optional<qint64> amount = m_amount->value();
        const std::optional<qint64> rate = m_rate->value();
        // A rate still being typed may be below kMinimumRate, and convertedAmount() can give no
        // result; in both cases the figure stays hidden.
        if (amount && rate && *rate >= kMinimumRate) {
            if (const std::optional<qint64> som = convertedAmount(*amount, *rate)) {
                converted = t::convertedFigure().arg(Money::format(*som));
            }
        }
    }
    m_converted->setText(converted);
    m_converted->setVisible(!converted.isEmpty());
    if (foreign) {
        m_rate->setLabel(t::rateQuestion().arg(currencyCode(wallet->currency)));
        // The rate is the form's to replace while the field is empty or still holds what was
        // offered. With 12,600 offered and untouched, a newer 12,700 takes its place; once the
        // owner types 12,650, that stays.
        const bool offered = m_rate->text().isEmpty() || (m_offeredRate && m_rate->value() == m_offeredRate);
        if (m_ratePrefill && !m_editing && offered) {
            const auto& last = m_container.read(lastRateProvider(wallet->currency))->state();
            // A provider with a value may still hold no rate. The last test stops the same rate
            // from being set again, so a field the owner cleared is not refilled with it.
            if (last.hasValue() && *last.value() && **last.value() != m_offeredRate) {
                // Remembered before setValue(), whose textChanged runs refresh() again: that inner
                // run finds the rate already offered and does not set it once more.
                m_offeredRate = **last.value();
                m_rate->setValue(*m_offeredRate);
            }
        }
    }

    m_detailsIcon->setPixmap(cashIconPixmap(m_detailsOpen ? CashIcon::expandLess : CashIcon::expandMore, 20,
                                            colors.onSurfaceVariant, devicePixelRatioF()));
    const QString when = AppDate::dayTimeLabel(m_occurredAt.toUTC(), activeLocaleTag());
    m_detailsWhen->setText(when);
    m_details->setVisible(m_detailsOpen);
    m_whenTile->setLabel(t::date() + QStringLiteral(" · ") + t::time());
    m_whenTile->setValue(when);
    m_counterparty->setLabel(income ? t::fromWhom() : t::toWhom());
    m_orderBox->setVisible(!m_orderList.isEmpty());
    QStringList orderNames{t::noOrder()};
    int chosenOrder = m_orderId ? -1 : 0;
    for (int i = 0; i < m_orderList.size(); ++i) {
        orderNames << m_orderList[i].title;
        if (m_orderId && m_orderList[i].id == *m_orderId) chosenOrder = i + 1;
    }
    m_orders->setLabels(orderNames);
    // An order that is not open any more stays linked but has no chip.
    if (chosenOrder >= 0) m_orders->setSelected(chosenOrder);
    else m_orders->clearSelection();

    m_save->setEnabled(wallet.has_value());
}

// Asks for the day and then the time, both starting from the moment held when the picking began.
// Dismissing the date changes nothing.
void CashEntryFormSheet::pickWhen() {
    const QDateTime before = m_occurredAt;
    // Up to today: an entry is booked on the day the money moved.
    thenOn(pickDate(this, before.date(), QDate(2020, 1, 1), Clock::today()), this,
           [this, before](std::optional<QDate> day) {
               if (!day) return;
               thenOn(pickTime(this, before.time()), this, [this, before, day](std::optional<QTime> time) {
                   // A dismissed time keeps the hour and minute the entry had.
                   const QTime kept = time.value_or(before.time());
                   // Seconds are dropped: 14:35:20 kept from the entry becomes 14:35:00.
                   setOccurredAt(QDateTime(*day, QTime(kept.hour(), kept.minute())));
               });
           });
}

// The first lambda decides whether to save, the second starts the write; it dereferences the
// wallet and the amount without testing them, because the first has refused when either is
// missing.
void CashEntryFormSheet::save() {
    submit<CashEntry>(
        [this] {
            if (!AppTextField::validateAll(this)) return false;
            return walletInUse().has_value() && m_container.read(cashControllerProvider) &&
                   m_amount->value().has_value();
        },
        [this] {
            const CashAccount wallet = *walletInUse();
            // The values are gathered before the write starts and captured by value, so later
            // typing does not reach it.
            NewCashEntry values;
            values.accountId = wallet.id;
            values.amount = *m_amount->value();
            values.categoryId = m_categoryId;
            values.direction = m_direction;
            values.note = trimmedOrNone(m_note->text());
            values.occurredAt = m_occurredAt.toUTC();
            // The rate field may still hold a figure after a switch from a foreign wallet to a
            // so'm one; it is left out then, since a so'm amount needs no rate.
            if (wallet.currency != Currency::uzs) values.rateToUzs = m_rate->value();
            values.counterparty = trimmedOrNone(m_counterparty->text());
            values.orderId = m_orderId;
            return cashWrite<CashEntry>(m_container, [this, values](CashController& cash) {
                // m_editing is empty for a new entry and holds the opened one for an edit.
                return cash.saveEntry(m_editing, values);
            })();
        });
}

}  // namespace borvik

#include "moc_cash_entry_form_sheet.cpp"
