/*
 * Keeps a list of rows, each a due date and a typed amount with its own widgets, and checks their
 * sum against the amount the form reports. Rows arrive through setRows(), which the month chips
 * also use, or one at a time through addRow(), and both build them with appendRow(). Nothing is
 * cached from the form: its values are fetched through the functions in m_form each time they are
 * needed. After a change to the rows or their amounts, refresh() works out the count, total,
 * warning and marks again, and changed() tells the form. The form calls refresh() itself when its
 * own amount changes.
 */
#include "features/ledger/presentation/schedule_editor.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/money.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/date_picker.h"
#include "shared/widgets/money_input_formatter.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace borvik {

namespace t = texts::ledger;

namespace {
// The chips in m_chips are made in this order and matched to it by index. The 0 must stay first,
// because retranslate() gives the chip at index 0 its own wording and the others a month count.
constexpr int kMonthChips[] = {0, 3, 6, 12};
}

// The form's functions are called without a check for being set. amountText already runs during
// construction, through retranslate(), refresh() and mismatch(), so whatever it reads must exist
// before the editor is made.
ScheduleEditor::ScheduleEditor(FormValues form, QWidget* parent) : QWidget(parent), m_form(std::move(form)) {
    setObjectName(QStringLiteral("scheduleEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    m_title = makeLabel({}, "titleSmall", this);
    m_count = makeLabel({}, "labelMedium", this);
    m_count->setProperty("tone", QStringLiteral("variant"));
    header->addWidget(m_title, 1);
    header->addWidget(m_count);
    column->addLayout(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (int months : kMonthChips) {
        auto* chip = new QPushButton(this);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, months] { setMonths(months); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_lines = new QVBoxLayout;
    m_lines->setSpacing(6);
    column->addLayout(m_lines);

    m_totalLine = new QWidget(this);
    auto* total = new QHBoxLayout(m_totalLine);
    total->setContentsMargins(0, 0, 0, 0);
    m_totalLabel = makeLabel({}, "labelLarge", m_totalLine);
    m_total = new MoneyText(0, m_totalLine);
    m_total->setObjectName(QStringLiteral("scheduleTotal"));
    m_total->setSuffix(true);
    m_total->setStyleRole(TextStyleRole::labelLarge);
    total->addWidget(m_totalLabel, 1);
    total->addWidget(m_total);
    column->addWidget(m_totalLine);

    m_banner = new QWidget(this);
    // refresh() styles the banner through a sheet that selects this object name, so the two must
    // stay the same or the background is lost.
    m_banner->setObjectName(QStringLiteral("scheduleBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground, true);
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(12, 10, 12, 10);
    m_bannerText = makeLabel({}, "bodySmall", m_banner);
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("addScheduleDate"));
    m_add->setProperty("variant", QStringLiteral("text"));
    connect(m_add, &QPushButton::clicked, this, [this] { addRow(); });
    column->addWidget(m_add, 0, Qt::AlignLeft);

    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ScheduleEditor::retranslate);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &ScheduleEditor::refresh);
    // The labels were made empty above; this fills them and, through refresh(), sets what is
    // visible at the start. It needs every widget to exist, so it stays last.
    retranslate();
}

// Dates are written out again as well, since their format follows the language. The typed amounts
// are left as they are. The closing refresh() renews the payment count, which is text too.
void ScheduleEditor::retranslate() {
    m_title->setText(t::paymentSchedule());
    m_chips[0]->setText(t::inOnePayment());
    for (int i = 1; i < m_chips.size(); ++i) m_chips[i]->setText(t::monthsCount(kMonthChips[i]));
    m_totalLabel->setText(t::scheduleTotal());
    m_bannerText->setText(t::scheduleMismatch());
    m_add->setText(QStringLiteral("+  ") + t::addDate());
    for (const Row& row : m_rows) {
        row.tile->setLabel(t::dueDate());
        row.tile->setValue(AppDate::day(row.dueDate, activeLocaleTag()));
        row.amount->setLabel(texts::shared::amountLabel());
    }
    refresh();
}

// Gives null for a number of months that has no chip, such as 9.
QPushButton* ScheduleEditor::monthChip(int months) const {
    for (int i = 0; i < int(std::size(kMonthChips)); ++i) {
        if (kMonthChips[i] == months) return m_chips[i];
    }
    return nullptr;
}

// Builds one row and puts it at the end, whatever its date. It neither refreshes nor emits
// changed(), so that setRows() can add many rows and do both once; a caller must do them
// afterwards.
void ScheduleEditor::appendRow(const QDate& due, qint64 amount) {
    Row row;
    row.dueDate = due;
    row.line = new QWidget(this);
    auto* line = new QHBoxLayout(row.line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    row.tile = new DateTile(row.line);
    row.tile->setLabel(t::dueDate());
    row.tile->setValue(AppDate::day(due, activeLocaleTag()));
    row.amount = new MoneyField(texts::shared::amountLabel(), row.line);
    // A row that is not an amount above zero stops the save with its own error.
    row.amount->setValidator(&MoneyField::amountRule);
    // Enter after a row's amount goes to the next row, never on to Save: a
    // schedule is typed row after row, and Ctrl+Enter saves the form.
    row.amount->setKeyboardAction(AppTextField::KeyboardAction::none);
    // Zero or less leaves the field empty instead of showing a 0. The value is set before
    // textChanged is connected below, so filling a row does not run refresh() or emit changed()
    // while the row is still missing from m_rows.
    if (amount > 0) row.amount->setValue(amount);
    row.mark = new QLabel(row.line);
    row.mark->setFixedSize(20, 20);
    auto* remove = new IconButton(AppIcon::close, t::remove(), {}, row.line);
    // The amount field carries its label above the box; the tile, the mark
    // and the remove button sit as low, level with the box.
    const auto levelWithBox = [&row](QWidget* widget) {
        auto* column = new QWidget(row.line);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);  // as between a field's label and its box
        // A blank label in the "labelLarge" style takes up the height of a label, which pushes the
        // widget down by that much plus the spacing of 6.
        auto* room = makeLabel(QStringLiteral(" "), "labelLarge", column);
        layout->addWidget(room);
        layout->addWidget(widget, 0, widget == row.tile ? Qt::Alignment() : Qt::AlignVCenter);
        layout->addStretch(1);
        return column;
    };
    line->addWidget(levelWithBox(row.tile), 1, Qt::AlignTop);
    line->addWidget(row.amount, 1, Qt::AlignTop);
    line->addWidget(levelWithBox(row.mark), 0, Qt::AlignTop);
    line->addWidget(levelWithBox(remove), 0, Qt::AlignTop);
    // The handlers remember the row by its line widget, not its index: when row 1 of 3 is removed,
    // the row that was 2 becomes 1, and a stored index would then point at the wrong row.
    QWidget* key = row.line;
    connect(row.tile, &QPushButton::clicked, this, [this, key] {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].line == key) return pickRowDate(i);
        }
    });
    connect(remove, &QToolButton::clicked, this, [this, key] {
        // Looks the row up when it runs, which may be well after the click, once the dialog is
        // answered. If the row has gone by then, nothing is removed.
        const auto removeNow = [this, key] {
            for (int i = 0; i < m_rows.size(); ++i) {
                if (m_rows[i].line == key) return removeRow(i);
            }
        };
        // A row with an amount goes only once the user says so; an empty one at once.
        const auto row = std::find_if(m_rows.cbegin(), m_rows.cend(), [key](const Row& r) { return r.line == key; });
        if (row == m_rows.cend() || row->amount->text().trimmed().isEmpty()) return removeNow();
        thenOn(ConfirmDialog::show(this, t::removeInstallmentTitle(), t::removeInstallmentMessage(), t::remove(), true),
               this, [removeNow](bool yes) {
                   if (yes) removeNow();
               });
    });
    connect(row.amount->lineEdit(), &QLineEdit::textChanged, this, [this] {
        refresh();
        Q_EMIT changed();
    });
    connect(row.amount, &AppTextField::submitted, this, [this, key] { enterFromRow(key); });
    m_lines->addWidget(row.line);
    // Shown now, not when the layout gets round to it on the next turn of the
    // event loop: a hidden field cannot take the keyboard, and the keys typed
    // right after Enter must land in the new row.
    row.line->show();
    // A row made after the form's own fields still comes next in the tab
    // order, after the row above it (or the month chips), not after Save.
    QWidget* previous = m_rows.isEmpty() ? static_cast<QWidget*>(m_chips.last()) : m_rows.last().remove;
    QWidget::setTabOrder(previous, row.tile);
    QWidget::setTabOrder(row.tile, row.amount->lineEdit());
    QWidget::setTabOrder(row.amount->lineEdit(), remove);
    row.remove = remove;
    // Added only now, because the tab order above takes m_rows.last() as the row before this one.
    m_rows.append(row);
}

// Deleting the line widget deletes the tile, field, mark and button inside it, so the pointers in
// the list are dead until it is cleared.
void ScheduleEditor::clearRows() {
    for (const Row& row : m_rows) delete row.line;
    m_rows.clear();
}

// However many rows come in, even none, there is one refresh() and one changed().
void ScheduleEditor::setRows(const QList<InstallmentDraft>& rows) {
    clearRows();
    for (const InstallmentDraft& draft : rows) appendRow(draft.dueDate, draft.amount);
    refresh();
    Q_EMIT changed();
}

// Hands out each amount as typed, not as a number, so that the callers can still tell an empty or
// unreadable amount from a zero.
QList<ScheduleRowInput> ScheduleEditor::rows() const {
    QList<ScheduleRowInput> out;
    out.reserve(m_rows.size());
    for (const Row& row : m_rows) out.append({row.dueDate, row.amount->text()});
    return out;
}

// The value is kept and used at each later refresh(), so it may be set before or after the rows.
void ScheduleEditor::setPaid(qint64 paid) {
    m_paid = paid;
    refresh();
}

// Replaces the rows there are, typed amounts included, without asking first.
void ScheduleEditor::setMonths(int months) {
    setRows(monthlySchedule(m_form.amountText(), months, m_form.dueDate(), m_form.debtDate()));
}

void ScheduleEditor::addRow() {
    // The next date is worked out from the rows so far, so it is read before the new row joins
    // them. The 0 leaves the amount empty.
    appendRow(nextScheduleDate(rows(), m_form.dueDate(), m_form.debtDate()), 0);
    refresh();
    Q_EMIT changed();
    // Comes after changed(), so a slot on that signal must not empty the rows: last() needs at
    // least one.
    m_rows.last().amount->setFocus(Qt::TabFocusReason);
}

void ScheduleEditor::enterFromRow(QWidget* line) {
    int index = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].line == line) index = i;
    }
    if (index < 0) return;
    if (index + 1 < m_rows.size()) {
        m_rows[index + 1].amount->setFocus(Qt::TabFocusReason);
        return;
    }
    // A further row only while one is still wanted: the last row has its
    // amount and the rows do not yet make up the debt's (or it is not typed
    // yet). A schedule that adds up, or an empty last row, ends the rows
    // rather than leaving an empty row that the save would refuse.
    const std::optional<qint64> part = m_rows[index].amount->value();
    const std::optional<qint64> amount = MoneyInputFormatter::read(m_form.amountText());
    const qint64 total = scheduleTotal(rows());
    // With a debt of 900, a total of 600 adds a row, while 900 or more moves on past the schedule.
    // If the debt's amount cannot be read, a filled last row is enough to add another. A negative
    // total counts as no reason to go on adding.
    if (part && *part > 0 && (!amount || (total >= 0 && total < *amount))) {
        addRow();
        return;
    }
    Q_EMIT enterPastLastRow();
}

void ScheduleEditor::removeRow(int index) {
    if (index < 0 || index >= m_rows.size()) return;
    // The row leaves the list before its widgets are deleted, so refresh() does not meet their
    // dead pointers.
    delete m_rows.takeAt(index).line;
    refresh();
    Q_EMIT changed();
}

void ScheduleEditor::pickRowDate(int index) {
    if (index < 0 || index >= m_rows.size()) return;
    // The picker answers later, when rows may have been removed, so the row is found again by its
    // line widget. If it no longer exists, the picked date is dropped.
    QWidget* key = m_rows[index].line;
    thenOn(pickDate(this, m_rows[index].dueDate, QDate(2020, 1, 1), lastAllowedDate(10)), this,
           [this, key](std::optional<QDate> picked) {
               if (!picked) return;
               for (Row& row : m_rows) {
                   if (row.line != key) continue;
                   row.dueDate = *picked;
                   row.tile->setValue(AppDate::day(*picked, activeLocaleTag()));
                   // The row keeps its place even if its new date is earlier than that of the row
                   // above; nothing here sorts. The marks need no refresh(), as they are worked
                   // out from amounts and not dates.
                   Q_EMIT changed();
               }
           });
}

bool ScheduleEditor::mismatch() const {
    return scheduleMismatch(rows(), m_form.amountText());
}

// This and the two lookups below give null for an index outside the rows. The pointer is good only
// until that row is removed or setRows() replaces them all.
MoneyField* ScheduleEditor::amountFieldOf(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].amount : nullptr;
}

DateTile* ScheduleEditor::dateTileOf(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].tile : nullptr;
}

QLabel* ScheduleEditor::markOf(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].mark : nullptr;
}

// Only reads the rows and the form and updates what is shown. It does not emit changed(), so the
// form can call it in answer to that signal without starting a loop.
void ScheduleEditor::refresh() {
    const ColorScheme& c = AppTheme::current().colors;
    const QList<ScheduleRowInput> current = rows();
    m_count->setVisible(!m_rows.isEmpty());
    m_count->setText(t::paymentsCount(m_rows.size()));
    m_totalLine->setVisible(!m_rows.isEmpty());
    const bool bad = mismatch();
    // scheduleTotal() can be negative, which is shown as 0.
    m_total->setAmount(std::max<qint64>(scheduleTotal(current), 0));
    m_total->setStyleSheet(bad ? QStringLiteral("color: %1; font-weight: 600;").arg(c.error.name()) : QString());
    m_banner->setVisible(bad);
    // Set on each call and not just once, because the colours come from the current theme and a
    // theme change lands here too.
    m_banner->setStyleSheet(QStringLiteral("QWidget#scheduleBanner { background: %1; border-radius: 12px; }"
                                           " QLabel { color: %2; }")
                                .arg(c.errorContainer.name(), c.onErrorContainer.name()));
    QList<qint64> amounts;
    // An empty or unreadable amount becomes 0 and is not left out, so that amounts[i] and
    // covered[i] belong to m_rows[i].
    for (const ScheduleRowInput& row : current) amounts.append(MoneyInputFormatter::read(row.amount).value_or(0));
    const QList<qint64> covered = coveredParts(amounts, m_paid);
    for (int i = 0; i < m_rows.size(); ++i) {
        QLabel* mark = m_rows[i].mark;
        // For an amount of 300, a covered part of 300 gives the check, 150 the clock and 0 no
        // mark. The test for more than zero matters: without it an empty row would pass as 0 >= 0
        // and be marked paid.
        if (amounts[i] > 0 && covered[i] >= amounts[i]) {
            mark->setPixmap(appIconPixmap(AppIcon::checkCircleOutline, 20, c.primary, devicePixelRatioF()));
            mark->setProperty("mark", QStringLiteral("paid"));
        } else if (covered[i] >= 1) {
            mark->setPixmap(appIconPixmap(AppIcon::schedule, 20, c.onSurfaceVariant, devicePixelRatioF()));
            mark->setProperty("mark", QStringLiteral("partial"));
        } else {
            mark->setPixmap({});
            mark->setProperty("mark", QString());
        }
    }
}

}  // namespace borvik

#include "moc_schedule_editor.cpp"
