/*
 * Shows the money the owner has borrowed: a list with the total owed, a sheet with one borrowing's
 * details, a dialog for a repayment and a form to add or edit a borrowing. A row opens the sheet
 * by id, and the sheet opens the dialog or hands over to the form. The list and the sheet listen
 * to their providers and build their content anew on a change, so a write never patches a label
 * itself. Overlays give their result back as a future. Label pointers kept as members belong to
 * the latest build and are reset before the next one.
 */
#include "features/personal/presentation/borrowings.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/validators.h"
#include "data/local/tables.h"
#include "features/personal/personal_controller.h"
#include "features/personal/personal_providers.h"
#include "features/personal/personal_rules.h"
#include "features/personal/presentation/personal_icons.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/date_picker.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/status_chip.h"
#include "shared/widgets/write_report.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::personal;

namespace {

// The table's own bounds: a longer text would fail the write with no word
// of which field it was.
constexpr int kLenderNameLength = BorrowingRow::columns[BorrowingRow::col_lenderName].maxLength;
constexpr int kLenderPhoneLength = BorrowingRow::columns[BorrowingRow::col_lenderPhone].maxLength;

// name() gives the colour as #rrggbb without its alpha, so a translucent colour would come out
// opaque here.
QString colorCss(const QColor& color) { return QStringLiteral("color: %1;").arg(color.name()); }

// A small label over a bold amount, for the detail's three figures.
QWidget* makeFigure(const QString& label, qint64 amount, const QColor& color, const QString& objectName,
                    QWidget* parent, QLabel** valueOut = nullptr) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    auto* caption = makeLabel(label, "labelMedium", box);
    caption->setProperty("tone", QStringLiteral("variant"));
    col->addWidget(caption);
    auto* value = makeLabel(Money::format(amount), "titleLarge", box);
    value->setObjectName(objectName);
    // An invalid colour means no colour rule at all, leaving it to the theme; the sheet's borrowed
    // figure is made that way.
    value->setStyleSheet(QStringLiteral("font-weight: 700;") + (color.isValid() ? colorCss(color) : QString()));
    col->addWidget(value);
    // The label still belongs to `box`: the pointer handed out is good only as long as that widget
    // lives.
    if (valueOut) *valueOut = value;
    return box;
}

QPushButton* makeChip(const QString& label, QWidget* parent) {
    auto* chip = new QPushButton(label, parent);
    chip->setProperty("variant", QStringLiteral("chip"));
    chip->setCursor(Qt::PointingHandCursor);
    return chip;
}

}  // namespace

// ---- the row --------------------------------------------------------------------------

BorrowingTile::BorrowingTile(ProviderContainer& container, const Borrowing& borrowing, QWidget* parent)
    : QWidget(parent), m_container(container), m_borrowing(borrowing) {
    // The row is drawn once from the borrowing it is given and listens to nothing. When the data
    // changes, BorrowingsBody::render() throws the row away and makes another.
    setObjectName(QStringLiteral("borrowingTile"));
    setCursor(Qt::PointingHandCursor);
    // Needed for keyPressEvent: without a focus policy neither Tab nor a click would give the row
    // the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(borrowing.lenderName);
    const ColorScheme& c = AppTheme::current().colors;
    const BalanceColors balance = BalanceColors::current();
    const QDateTime now = Clock::nowUtc();

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 8, 16, 8);
    line->setSpacing(12);
    line->addWidget(new CustomerAvatar(borrowing.lenderName, 20, this));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = makeLabel(borrowing.lenderName, "bodyLarge", this);
    name->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // Ignored makes the layout disregard the label's own width, so a long name cannot push the
    // amount out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    // The order of the cases decides which one line is shown: a debt that came back is said first,
    // even if the borrowing is closed, then closed, then open without a due date, then the chip.
    // The chip's case does not set m_state, so stateText() has no text for it.
    if (borrowing.cameBackFor) {
        m_state = makeLabel(t::cameBack().arg(Money::format(*borrowing.cameBackFor)), "bodySmall", this);
        m_state->setWordWrap(true);
        m_state->setStyleSheet(colorCss(balance.overdueColor()));
        texts->addWidget(m_state);
    } else if (borrowing.isClosed()) {
        // Two devices may each have repaid the same rest: what was paid too
        // much is said, never hidden behind "Fully repaid".
        m_state = makeLabel(borrowing.rest() < 0 ? t::repaidMore().arg(Money::format(-borrowing.rest()))
                                                 : t::fullyRepaid(),
                            "bodySmall", this);
        m_state->setStyleSheet(colorCss(borrowing.rest() < 0 ? balance.overdueColor() : balance.advanceColor()));
        texts->addWidget(m_state);
    } else if (!borrowing.dueDate) {
        m_state = makeLabel(t::borrowed() + QStringLiteral(": ") +
                                AppDate::dayShort(borrowing.borrowedDate, activeLocaleTag()),
                            "bodySmall", this);
        m_state->setProperty("tone", QStringLiteral("variant"));
        texts->addWidget(m_state);
    } else {
        // The chip takes the days with the sign turned round: 5 days until due become -5, and 3
        // days past due, held as -3, become 3. The fallback of 0 only satisfies the optional, as a
        // due date is known to be set here.
        auto* chip = new OverdueChip(int(-borrowing.daysUntilDue(now).value_or(0)), this);
        chip->setObjectName(QStringLiteral("overdueChip"));
        auto* chipRow = new QHBoxLayout;
        chipRow->addWidget(chip);
        chipRow->addStretch(1);
        texts->addLayout(chipRow);
    }
    line->addLayout(texts, 1);

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(0);
    // An open borrowing shows what is left, a closed one what was borrowed. Of 1000 with 400
    // repaid the row shows 600 and, below it, "/ 1000"; once all is repaid it shows 1000 alone.
    m_amount = makeLabel(Money::format(borrowing.isClosed() ? borrowing.amount : borrowing.left()), "titleSmall", this);
    m_amount->setObjectName(QStringLiteral("borrowingAmount"));
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QString css = QStringLiteral("font-weight: 700;");
    // Closed is asked before overdue, so a debt that has been settled is drawn muted whatever its
    // due date.
    if (borrowing.isClosed()) css += colorCss(c.outline);
    else if (borrowing.isOverdue(now)) css += colorCss(balance.overdueColor());
    m_amount->setStyleSheet(css);
    amounts->addWidget(m_amount);
    // A closed row already shows the full amount above, and with nothing repaid what is left
    // equals it, so a second figure would only repeat the first.
    if (!borrowing.isClosed() && borrowing.repaid > 0) {
        auto* full = makeLabel(QStringLiteral("/ ") + Money::format(borrowing.amount), "bodySmall", this);
        full->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        full->setProperty("tone", QStringLiteral("variant"));
        amounts->addWidget(full);
    }
    line->addLayout(amounts);
}

QString BorrowingTile::amountText() const { return m_amount->text(); }

QString BorrowingTile::stateText() const { return m_state ? m_state->text() : QString(); }

void BorrowingTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the id is passed on: the sheet reads the borrowing from its provider and so follows
        // later changes, which a copy of this row's data could not.
        BorrowingDetailSheet::show(this, m_container, m_borrowing.id);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BorrowingTile::keyPressEvent(QKeyEvent* event) {
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both are
    // needed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        BorrowingDetailSheet::show(this, m_container, m_borrowing.id);
        return;
    }
    // The base handler ignores the key, which lets Qt offer it to the parent widgets; swallowing
    // it here would stop shortcuts such as Esc while a row has the focus.
    QWidget::keyPressEvent(event);
}

// ---- the list ---------------------------------------------------------------------------

BorrowingsBody::BorrowingsBody(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("borrowingsBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    // Room under the last row for the debts screen's add button.
    m_rows->setContentsMargins(0, 0, 0, 88);
    m_rows->setSpacing(0);
    m_results = new AsyncArea(makeScrollBody(m_list), this);
    layout->addWidget(m_results, 1);
    m_container.listen(personalBorrowingsProvider, this, [this] { render(); });
    // Texts, colours and formatted amounts are fixed in the labels when they are made, so a change
    // of language, theme or money format needs the same full rebuild as new data.
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &BorrowingsBody::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &BorrowingsBody::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &BorrowingsBody::render);
    // The connections above report changes; this call draws the state as it is now.
    render();
}

QList<BorrowingTile*> BorrowingsBody::tiles() const {
    // Rows are made with m_list as their parent, so looking at direct children finds them without
    // searching through their contents.
    return m_list->findChildren<BorrowingTile*>(Qt::FindDirectChildrenOnly);
}

QString BorrowingsBody::totalText() const { return m_total ? m_total->text() : QString(); }

QString BorrowingsBody::overpaidText() const { return m_overpaid ? m_overpaid->text() : QString(); }

void BorrowingsBody::render() {
    const auto& state = m_container.read(personalBorrowingsProvider)->state();
    // Errors and loading leave before anything is cleared: the old rows stay built, and m_total
    // and m_overpaid still point to living labels. An error also wins over a value held at the
    // same time.
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    // takeAt() only takes the item out of the layout; its widget would remain a child of m_list
    // and stay visible, so it is deleted as well. The stretch at the end has no widget, and
    // deleting null does nothing.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Both labels were deleted with the old header. Without the reset, totalText() would read a
    // dead label after the empty list returns below, and m_overpaid would dangle when nothing is
    // overpaid.
    m_total = nullptr;
    m_overpaid = nullptr;
    if (state.value()->isEmpty()) {
        return m_results->showEmpty(new EmptyState(AppIcon::people, t::noBorrowings(), t::noBorrowingsHint(),
                                                   t::iBorrowed(),
                                                   [this] { BorrowingFormSheet::show(this, m_container); }));
    }
    qint64 owed = 0;
    qint64 overpaid = 0;
    for (const Borrowing& b : *state.value()) {
        // left() stops at 0 while rest() can go below it, so paying one lender too much does not
        // lower the debt to another. With 1000 borrowed and 1200 repaid, and 500 left on a second
        // borrowing, owed is 500 and overpaid 200, not a net 300.
        owed += b.left();
        if (b.rest() < 0) overpaid -= b.rest();
    }

    auto* header = new QWidget(m_list);
    header->setObjectName(QStringLiteral("owedHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    const QColor orange(0xEA, 0x58, 0x0C);
    QColor tint = orange;
    tint.setAlpha(28);
    // The id selector keeps the tint off the labels inside the header, which a rule without a
    // selector would reach too. HexArgb is needed because the plain name() would lose the alpha
    // set above.
    header->setStyleSheet(QStringLiteral("#owedHeader { background: %1; border-radius: 12px; }").arg(tint.name(QColor::HexArgb)));
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 12, 16, 12);
    headerLine->addWidget(makeLabel(t::iOwe(), "titleSmall", header), 1);
    m_total = makeLabel(Money::formatWithSuffix(owed, texts::shared::currencySuffix()), "titleLarge", header);
    m_total->setObjectName(QStringLiteral("owedTotal"));
    m_total->setStyleSheet(QStringLiteral("font-weight: 700;") + colorCss(orange));
    if (overpaid == 0) {
        headerLine->addWidget(m_total);
    } else {
        // Repaid beyond what was borrowed: the owner may ask it back.
        auto* headerColumn = new QVBoxLayout;
        headerColumn->setSpacing(2);
        headerColumn->addWidget(m_total, 0, Qt::AlignRight);
        m_overpaid = makeLabel(t::repaidMore().arg(Money::formatWithSuffix(overpaid, texts::shared::currencySuffix())),
                               "bodySmall", header);
        m_overpaid->setObjectName(QStringLiteral("overpaidTotal"));
        m_overpaid->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headerColumn->addWidget(m_overpaid);
        headerLine->addLayout(headerColumn);
    }
    // m_rows has no side margins, so that rows reach the edges; this outer box holds the gap
    // around the tinted card instead.
    auto* headerBox = new QWidget(m_list);
    auto* headerMargin = new QVBoxLayout(headerBox);
    headerMargin->setContentsMargins(16, 8, 16, 8);
    headerMargin->addWidget(header);
    m_rows->addWidget(headerBox);

    bool first = true;
    for (const Borrowing& b : *state.value()) {
        // The divider goes before each row but the first, so none is left under the header or
        // after the last row.
        if (!first) m_rows->addWidget(makeDivider(m_list));
        first = false;
        m_rows->addWidget(new BorrowingTile(m_container, b, m_list));
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread out.
    m_rows->addStretch(1);
    m_results->showContent();
}

// ---- the repayment dialog ----------------------------------------------------------------

QFuture<std::optional<qint64>> RepayDialog::show(QWidget* anchor, qint64 left) {
    // The dialog writes nothing itself: the future carries the amount, and the caller decides what
    // to do with it.
    return OverlayRoute::present<qint64>(anchor, new RepayDialog(left), OverlayRoute::Kind::dialog);
}

RepayDialog::RepayDialog(qint64 left, QWidget* parent) : QWidget(parent), m_left(left) {
    setObjectName(QStringLiteral("repayDialog"));
    QVBoxLayout* column = FormSheet::fill(this);
    column->addWidget(makeLabel(t::howMuchRepaid(), "titleLarge", this));
    m_amount = new MoneyField({}, this);
    m_amount->setObjectName(QStringLiteral("repayAmount"));
    // The limit is fixed when the dialog opens, but the language is looked up at each check, so a
    // message follows a change of language.
    m_amount->setValidator([left](const QString& text) { return repaymentError(text, left, AppL10n::of().kind()); });
    m_amount->setAutofocus(true);
    // The whole rest is offered, so settling the debt takes one press; a smaller amount is typed
    // over it. The lower bound of 0 keeps a negative `left` out of the field.
    m_amount->setValue(std::max<qint64>(left, 0));
    connect(m_amount, &AppTextField::submitted, this, [this] { accept(); });
    column->addWidget(m_amount);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new AppButton(t::cancel(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setVariant(AppButton::Variant::text);
    cancel->setAction([this] {
        // The route is looked up on the press, not in the constructor: the dialog is built before
        // present() is called and has no route until then. Dismissing ends it without an amount.
        if (OverlayRoute* route = OverlayRoute::of(this)) route->dismiss();
    });
    auto* save = new AppButton(t::save(), this);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setAction([this] { accept(); });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
}

void RepayDialog::accept() {
    // Enter in the field and the save button both come here, so neither way gets round the check.
    // A refused text keeps the dialog open.
    if (!m_amount->validate()) return;
    const std::optional<qint64> amount = m_amount->value();
    // Guards the dereference below, so that it does not depend on the validator and value()
    // agreeing about the text.
    if (!amount) return;
    if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(*amount);
}

// ---- the detail sheet --------------------------------------------------------------------

QFuture<std::optional<bool>> BorrowingDetailSheet::show(QWidget* anchor, ProviderContainer& container,
                                                        const QString& borrowingId) {
    // The sheet finishes with true once its borrowing was deleted and with false when it makes way
    // for the form.
    return OverlayRoute::present<bool>(anchor, new BorrowingDetailSheet(container, borrowingId),
                                       OverlayRoute::Kind::sheet);
}

BorrowingDetailSheet::BorrowingDetailSheet(ProviderContainer& container, QString borrowingId, QWidget* parent)
    : QWidget(parent), m_container(container), m_id(std::move(borrowingId)) {
    setObjectName(QStringLiteral("borrowingDetailSheet"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(20, 12, 20, 24);
    setMinimumWidth(420);
    // The figures and the repayment rows come from two providers that may change one after the
    // other, so each asks for a render; render() copes with one being ready before the other.
    m_container.listen(borrowingProvider(m_id), this, [this] { render(); });
    m_container.listen(repaymentsProvider(m_id), this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &BorrowingDetailSheet::render);
    render();
}

QString BorrowingDetailSheet::leftText() const { return m_left ? m_left->text() : QString(); }
bool BorrowingDetailSheet::canRepay() const { return m_canRepay; }
int BorrowingDetailSheet::repaymentCount() const { return m_repayments; }

void BorrowingDetailSheet::render() {
    // The content is built anew; a control of the old one that held the
    // keyboard (the bin of a repayment just deleted) goes with it, and the
    // keyboard would go nowhere: Esc and the other keys would be lost until
    // the sheet is clicked. The sheet keeps it instead.
    const QWidget* focused = QApplication::focusWidget();
    // Has to be asked before the old content is taken down. m_content is null on the first render,
    // when there is no focus to save.
    const bool keepKeyboard = m_content && focused && m_content->isAncestorOf(focused);
    // A guard rather than a call at the end, because render() also returns early when there is no
    // borrowing; the focus comes back on both ways out, after the new content is in place.
    const auto keyboardBack = qScopeGuard([this, keepKeyboard] {
        if (keepKeyboard) setFocus(Qt::OtherFocusReason);
    });
    if (m_content) {
        m_column->removeWidget(m_content);
        // Deleted later, not at once: a button in the old content may still be handling the click
        // that led to this render.
        m_content->deleteLater();
        m_content = nullptr;
    }
    // m_left pointed into the content just dropped. All three are reset before the early return
    // below, so leftText(), canRepay() and repaymentCount() report nothing while no borrowing is
    // shown.
    m_left = nullptr;
    m_canRepay = false;
    m_repayments = 0;
    const auto& state = m_container.read(borrowingProvider(m_id))->state();
    // A copy of the provider's value, none while it loads or has failed. repay() and edit() work
    // from it, so they act on what the sheet last drew.
    m_shown = state.hasValue() ? *state.value() : std::nullopt;
    if (!m_shown) {
        // Loading, deleted (a sync from another device) or missing.
        m_content = new QWidget(this);
        m_content->setFixedHeight(120);
        m_column->addWidget(m_content);
        return;
    }
    const Borrowing& b = *m_shown;
    // Repayments still loading count as an empty list: the sheet is drawn without them, and their
    // listener renders it again when they arrive.
    const QList<BorrowingRepayment> repayments = m_container.read(repaymentsProvider(m_id))->state().valueOr({});
    const BalanceColors balance = BalanceColors::current();
    const QColor orange(0xEA, 0x58, 0x0C);
    const QString locale = activeLocaleTag();

    QScrollArea* scroll = makeScrollBody(nullptr, this);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(new SheetHandle(b.lenderName, nullptr, body));

    auto* figures = new QHBoxLayout;
    figures->addWidget(makeFigure(t::borrowed(), b.amount, QColor(), QStringLiteral("borrowedFigure"), body), 1);
    figures->addWidget(makeFigure(t::repaid(), b.repaid, balance.advanceColor(), QStringLiteral("repaidFigure"), body), 1);
    // What is left never shows below 0: two devices may each have repaid the
    // same rest before they synced.
    figures->addWidget(makeFigure(t::left(), b.left(), b.left() > 0 ? orange : balance.advanceColor(),
                                  QStringLiteral("leftFigure"), body, &m_left),
                       1);
    col->addLayout(figures);
    // The figure above stops at 0, so the surplus needs a line of its own: 1000 borrowed and 1200
    // repaid show 0 left and a note of 200.
    if (b.rest() < 0) {
        auto* more = makeLabel(t::repaidMore().arg(Money::formatWithSuffix(-b.rest(), texts::shared::currencySuffix())),
                               "bodyMedium", body);
        more->setObjectName(QStringLiteral("repaidMoreNote"));
        more->setWordWrap(true);
        more->setStyleSheet(colorCss(balance.overdueColor()));
        col->addWidget(more);
    }
    if (b.cameBackFor) {
        auto* back = new QWidget(body);
        back->setObjectName(QStringLiteral("cameBackNote"));
        auto* line = new QHBoxLayout(back);
        line->setContentsMargins(0, 0, 0, 0);
        auto* text = makeLabel(t::cameBack().arg(Money::formatWithSuffix(*b.cameBackFor, texts::shared::currencySuffix())),
                               "bodyMedium", back);
        text->setWordWrap(true);
        line->addWidget(text, 1);
        auto* seen = new AppButton(t::gotIt(), back);
        seen->setObjectName(QStringLiteral("cameBackSeen"));
        seen->setVariant(AppButton::Variant::outlined);
        // The id is copied because `b` refers into m_shown, which the next render replaces while
        // this button can still exist.
        seen->setAction([this, id = b.id] {
            runWrite<void>(this, personalWrite<void>(m_container, [id](PersonalController& p) {
                               return p.dismissCameBack(id);
                           }),
                           {});
        });
        line->addWidget(seen);
        col->addWidget(back);
    }

    col->addWidget(new DetailField(t::borrowed(), AppDate::day(b.borrowedDate, locale), body));
    // This line is shown even without a due date, saying so, whereas phone and note are left out
    // when there are none.
    col->addWidget(new DetailField(t::repayBy(), b.dueDate ? AppDate::day(*b.dueDate, locale) : t::noDueDate(), body));
    if (b.lenderPhone) col->addWidget(new DetailField(t::phone(), *b.lenderPhone, body));
    if (b.note) col->addWidget(new DetailField(t::note(), *b.note, body));

    // m_canRepay follows the button exactly: a borrowing with nothing left, or repaid beyond its
    // amount, offers no further repayment.
    if (b.left() > 0) {
        m_canRepay = true;
        auto* repayButton = new AppButton(t::iRepaid(), body);
        repayButton->setObjectName(QStringLiteral("repayButton"));
        repayButton->setFullWidth(true);
        repayButton->setAction([this] { repay(); });
        col->addWidget(repayButton);
    }

    if (!repayments.isEmpty()) {
        m_repayments = int(repayments.size());
        col->addWidget(makeLabel(t::repayments(), "titleSmall", body));
        const QColor green = balance.advanceColor();
        for (const BorrowingRepayment& r : repayments) {
            auto* row = new QWidget(body);
            row->setObjectName(QStringLiteral("repaymentRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto* arrow = new QLabel(row);
            // Drawn for the screen's pixel ratio, so the icon stays sharp on a high-density
            // display.
            arrow->setPixmap(personalIconPixmap(PersonalIcon::repaid, 18, green, devicePixelRatioF()));
            line->addWidget(arrow);
            line->addWidget(makeLabel(Money::formatWithSuffix(r.amount, texts::shared::currencySuffix()), "bodyMedium", row), 1);
            line->addWidget(makeLabel(QLocale(locale).toString(r.paidDate, QStringLiteral("dd.MM.yyyy")), "bodySmall", row));
            // The id is captured by value, as the list that `r` belongs to ends with this render.
            auto* bin = new IconButton(AppIcon::close, t::remove(), [this, id = r.id] { removeRepayment(id); }, row);
            bin->setObjectName(QStringLiteral("removeRepayment"));
            line->addWidget(bin);
            col->addWidget(row);
        }
    }

    auto* actions = new QHBoxLayout;
    auto* editButton = new AppButton(t::edit(), body);
    editButton->setObjectName(QStringLiteral("editButton"));
    editButton->setVariant(AppButton::Variant::outlined);
    editButton->setAction([this] { edit(); });
    auto* removeButton = new AppButton(t::remove(), body);
    removeButton->setObjectName(QStringLiteral("deleteButton"));
    removeButton->setVariant(AppButton::Variant::destructive);
    removeButton->setAction([this] { remove(); });
    actions->addWidget(editButton, 1);
    actions->addWidget(removeButton, 1);
    col->addLayout(actions);

    // The scroll area takes ownership of `body`, so dropping m_content in the next render takes
    // the whole content with it. It is put in only when filled, once its layout holds everything.
    scroll->setWidget(body);
    m_content = scroll;
    m_column->addWidget(m_content);
}

void BorrowingDetailSheet::repay() {
    // The button belongs to an earlier render, so the borrowing is looked at again: it must still
    // be there and have something left. The same value then becomes the dialog's limit.
    if (!m_shown || m_shown->left() <= 0) return;
    // The id is taken when the dialog opens. m_shown may change or become none while the question
    // is on the screen, and the amount must go to the borrowing it was asked for.
    thenOn(RepayDialog::show(this, m_shown->left()), this, [this, id = m_shown->id](std::optional<qint64> amount) {
        if (!amount) return;
        // The write checks the rest again: a repayment recorded meanwhile on
        // another device may have lowered it.
        runWrite<void>(this, personalWrite<void>(m_container, [id, value = *amount](PersonalController& p) {
            return p.addRepayment(id, value);
        }), {});
    });
}

void BorrowingDetailSheet::removeRepayment(const QString& repaymentId) {
    // The bin goes with the repayment: the keyboard comes back to the sheet
    // when the question closes, not to a control about to be deleted.
    setFocus(Qt::OtherFocusReason);
    // No closing step is passed here: the sheet stays open and its listeners redraw the figures
    // and rows, unlike remove(), which finishes the route.
    confirmThenWrite<void>(this, {t::remove(), t::removeRepaymentAsk(), t::remove(), true},
                           personalWrite<void>(m_container, [repaymentId](PersonalController& p) {
                               return p.deleteRepayment(repaymentId);
                           }),
                           {});
}

void BorrowingDetailSheet::edit() {
    if (!m_shown) return;
    // Everything the form needs is copied before the route is finished, because closing it may
    // destroy this sheet and m_shown with it. `container` refers to the container itself, not to
    // the member, so it outlives the sheet.
    const Borrowing shown = *m_shown;
    // The form needs an anchor that remains when this sheet goes, hence the window; the sheet
    // itself serves only when it has no parent.
    QWidget* anchor = parentWidget() ? window() : this;
    ProviderContainer& container = m_container;
    // Closed before the form is shown, so the two do not lie on top of each other. False tells the
    // opener that nothing was deleted.
    if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(false);
    BorrowingFormSheet::show(anchor, container, shown);
}

void BorrowingDetailSheet::remove() {
    // Works from m_id rather than m_shown, so it does not depend on the borrowing still being
    // loaded when the question is answered.
    confirmThenWrite<void>(this, {t::remove(), t::removeBorrowingAsk(), t::remove(), true},
                           personalWrite<void>(m_container, [id = m_id](PersonalController& p) {
                               return p.deleteBorrowing(id);
                           }),
                           [this] {
                               // Handed over as the step that follows the write, not run beside
                               // it: the sheet stays until then and closes with true, since its
                               // borrowing is gone.
                               if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(true);
                           });
}

// ---- the form ----------------------------------------------------------------------------

QFuture<std::optional<Borrowing>> BorrowingFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                           const std::optional<Borrowing>& borrowing) {
    // With a borrowing the form edits it; without one it records a new one. The future carries a
    // Borrowing rather than a yes or no, so the opener can use the result.
    return OverlayRoute::present<Borrowing>(anchor, new BorrowingFormSheet(container, borrowing),
                                            OverlayRoute::Kind::sheet);
}

BorrowingFormSheet::BorrowingFormSheet(ProviderContainer& container, const std::optional<Borrowing>& borrowing,
                                       QWidget* parent)
    : FormSheet(parent), m_container(container), m_editing(borrowing) {
    setObjectName(QStringLiteral("borrowingFormSheet"));
    const QColor ink = AppTheme::current().colors.onSurfaceVariant;
    // A new borrowing starts on the user's local day, since the UTC day may still be yesterday or
    // already tomorrow.
    m_taken = m_editing ? m_editing->borrowedDate : Clock::nowUtc().toLocalTime().date();
    m_due = m_editing ? m_editing->dueDate : std::nullopt;

    body()->addWidget(new SheetHandle(m_editing ? t::editBorrowing() : t::iBorrowed(), nullptr, this));

    m_name = new AppTextField(t::borrowedFrom(), this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPrefixIcon(personalIconOf(PersonalIcon::person, ink));
    m_name->setValidator([](const QString& text) {
        const L10nKind kind = AppL10n::of().kind();
        // A missing name is reported before the length is looked at, so an empty field gets the
        // message that fits it.
        if (std::optional<QString> missing = Validators::required(text, kind)) return missing;
        return Validators::atMost(text, kLenderNameLength, kind);
    });
    m_name->setAutofocus(!m_editing);
    m_name->setKeyboardAction(AppTextField::KeyboardAction::next);
    body()->addWidget(m_name);

    m_amount = new MoneyField({}, this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    // An edit may not go below what was repaid: what is left would be negative.
    m_amount->setValidator([repaid = m_editing ? m_editing->repaid : 0](const QString& text) {
        return borrowingAmountError(text, repaid, AppL10n::of().kind());
    });
    body()->addWidget(m_amount);

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_takenTile = new DateTile(this);
    m_takenTile->setObjectName(QStringLiteral("takenTile"));
    m_takenTile->setLabel(t::borrowed());
    connect(m_takenTile, &QPushButton::clicked, this, [this] {
        thenOn(pickDate(this, m_taken, QDate(2000, 1, 1), lastAllowedDate(10)), this, [this](std::optional<QDate> day) {
            // Closing the picker without a choice gives none and leaves the day as it was.
            if (day) setBorrowedDate(*day);
        });
    });
    dates->addWidget(m_takenTile, 1);
    m_dueTile = new DateTile(this);
    m_dueTile->setObjectName(QStringLiteral("dueTile"));
    m_dueTile->setLabel(t::repayBy());
    m_dueTile->setClearAction([this] { setDueDate(std::nullopt); });
    connect(m_dueTile, &QPushButton::clicked, this, [this] {
        // The picker opens on the chosen due date, or 30 days from today, but not before its own
        // lower limit, the borrowed day. With today 20 April and a borrowed date of 1 June, 20 May
        // is raised to 1 June.
        const QDate start = std::max(m_due.value_or(Clock::nowUtc().toLocalTime().date().addDays(30)), m_taken);
        thenOn(pickDate(this, start, m_taken, lastAllowedDate(10)), this, [this](std::optional<QDate> day) {
            if (day) setDueDate(*day);
        });
    });
    dates->addWidget(m_dueTile, 1);
    body()->addLayout(dates);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The texts are held as pointers and turned into words in the loop, in the language of the
    // moment. The months are plain counts of 30 and 90 days, not calendar months.
    const struct {
        const L10nText* text;
        int days;
    } quick[] = {{&t::oneWeek, 7}, {&t::oneMonth, 30}, {&t::threeMonths, 90}};
    for (const auto& q : quick) {
        auto* chip = makeChip((*q.text)(), this);
        chip->setObjectName(QStringLiteral("dueChip%1").arg(q.days));
        // The days are copied into the handler because `q` is gone once the loop ends, long before
        // a press.
        connect(chip, &QPushButton::clicked, this, [this, days = q.days] { dueInDays(days); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    body()->addLayout(chips);

    m_phone = new AppTextField(t::phone(), this);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setPrefixIcon(personalIconOf(PersonalIcon::phone, ink));
    m_phone->setKeyboard(Qt::ImhDialableCharactersOnly);
    m_phone->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_phone->setValidator([](const QString& text) -> std::optional<QString> {
        // The phone is optional, so a blank one passes before the length and the format are
        // checked; otherwise the form could not be saved without it.
        if (text.trimmed().isEmpty()) return std::nullopt;
        const L10nKind kind = AppL10n::of().kind();
        if (std::optional<QString> tooLong = Validators::atMost(text, kLenderPhoneLength, kind)) return tooLong;
        return Validators::phone(text, kind);
    });
    body()->addWidget(m_phone);

    m_note = new AppTextField(t::note(), this);
    m_note->setObjectName(QStringLiteral("noteField"));
    body()->addWidget(m_note);

    addSaveButton(t::save(), [this] { save(); });

    // Only the text fields are filled here; the dates were taken at the top, where a new borrowing
    // needs them too.
    if (m_editing) {
        m_name->setText(m_editing->lenderName);
        m_phone->setText(m_editing->lenderPhone.value_or(QString()));
        m_amount->setValue(m_editing->amount);
        m_note->setText(m_editing->note.value_or(QString()));
    }
    // The first drawing of both date tiles, for a new borrowing as well as an edited one; until
    // this call they show no day.
    refreshDates();
}

void BorrowingFormSheet::setBorrowedDate(const QDate& day) {
    // The due date is left alone, so moving the borrowed day forward can put it after the due
    // date; save() refuses such a pair.
    m_taken = day;
    refreshDates();
}

void BorrowingFormSheet::setDueDate(const std::optional<QDate>& day) {
    // None takes the due date away; the tile's clear action comes through here too, so the tile
    // and m_due cannot drift apart.
    m_due = day;
    refreshDates();
}

// Counted from the borrowed day, not from today: borrowed on 1 March, the chips give 8 March, 31
// March and 30 May. A later change of the borrowed day does not move the result.
void BorrowingFormSheet::dueInDays(int days) { setDueDate(m_taken.addDays(days)); }

void BorrowingFormSheet::refreshDates() {
    const QString locale = activeLocaleTag();
    m_takenTile->setValue(AppDate::day(m_taken, locale));
    m_dueTile->setValue(m_due ? AppDate::day(*m_due, locale) : t::noDueDate());
    // The clear control is offered only while there is a due date to clear.
    m_dueTile->setClearVisible(m_due.has_value());
}

void BorrowingFormSheet::save() {
    // Two steps: the first decides whether the form may be saved, the second starts the write. The
    // second reads the amount without testing it, so it relies on the first having returned true.
    submit<Borrowing>(
        [this] {
            if (!AppTextField::validateAll(this)) return false;
            // The picker's lower limit held only at the moment of picking, so the pair is checked
            // again here. The same day for both is accepted.
            if (m_due && *m_due < m_taken) {
                AppSnackbar::error(this, t::dueBeforeBorrowed());
                return false;
            }
            // The write needs a controller and an amount that can be read; testing the amount here
            // is what makes the dereference in the next step valid.
            return m_container.read(personalControllerProvider) && m_amount->value().has_value();
        },
        [this] {
            NewBorrowing values;
            values.amount = *m_amount->value();
            values.borrowedDate = m_taken;
            values.dueDate = m_due;
            // The texts go on as typed; an empty phone or note is not turned into none here.
            values.lenderName = m_name->text();
            values.lenderPhone = m_phone->text();
            values.note = m_note->text();
            // The borrowing being edited and the values are captured by copy, so the write does
            // not reach back into the form's fields. personalWrite returns a callable, and the
            // brackets at the end start it; runWrite above is given the callable itself instead.
            return personalWrite<Borrowing>(m_container, [editing = m_editing, values](PersonalController& p) {
                return p.saveBorrowing(editing, values);
            })();
        });
}

}  // namespace borvik

#include "moc_borrowings.cpp"
