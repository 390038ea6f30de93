#include "shared/widgets/screen_widgets.h"

#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/progress_spinner.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace borvik {

AppBar::AppBar(QWidget* parent) : QWidget(parent), m_title(new QLabel(this)), m_actions(new QHBoxLayout) {
    setProperty("appBar", true);
    setAttribute(Qt::WA_StyledBackground, true);
    m_title->setProperty("appBarTitle", true);
    m_title->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 8, 8);
    row->addWidget(m_title, 1);
    m_actions->setSpacing(4);
    row->addLayout(m_actions);
    setMinimumHeight(56);
}

void AppBar::setTitle(const QString& title) {
    m_title->setText(title);
}

void AppBar::addAction(QWidget* action) {
    m_actions->addWidget(action);
}

IconButton::IconButton(AppIcon icon, const QString& tooltip, std::function<void()> action, QWidget* parent)
    : QToolButton(parent), m_icon(icon) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it and shows the ring; a click leaves the keyboard where it
    // was (the field being typed in).
    setFocusPolicy(Qt::TabFocus);
    if (action) connect(this, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
    refreshIcon();
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &IconButton::refreshIcon);
}

void IconButton::setIconColor(const QColor& color) {
    m_color = color;
    refreshIcon();
}

void IconButton::setFloating() {
    m_floating = true;
    setFixedSize(56, 56);
    setIconSize(QSize(26, 26));
    refreshIcon();
}

void IconButton::refreshIcon() {
    const ColorScheme& c = AppTheme::current().colors;
    if (m_floating) {
        setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 16px; }"
                                     " QToolButton:focus { border: 2px solid %2; }")
                          .arg(c.primaryContainer.name(), c.primary.name()));
        setIcon(appIconOf(m_icon, c.onPrimaryContainer));
        return;
    }
    setIcon(appIconOf(m_icon, m_color.isValid() ? m_color : c.onSurfaceVariant));
}

namespace {

// Arrow keys move the selection along the chips; the group keeps one checked.
class ChipKeys : public QObject {
public:
    ChipKeys(ChoiceChips* chips) : QObject(chips), m_chips(chips) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right) return false;
        for (int i = 0; m_chips->chip(i); ++i) {
            if (m_chips->chip(i) != watched) continue;
            const int next = key == Qt::Key_Left ? i - 1 : i + 1;
            if (QPushButton* target = m_chips->chip(next)) {
                target->setFocus(Qt::TabFocusReason);
                target->click();
            }
            return true;
        }
        return false;
    }

private:
    ChoiceChips* m_chips;
};

// Tab stops at one chip of the row, as at one radio button of a group: the
// chosen one, else the first. Qt moves the stop only when a chip takes the
// focus, so a choice made by the program would leave it on another chip.
void chosenChipTakesTab(const QList<QPushButton*>& chips) {
    const auto chosen = std::find_if(chips.begin(), chips.end(), [](QPushButton* c) { return c->isChecked(); });
    QPushButton* stop = chosen != chips.end() ? *chosen : (chips.isEmpty() ? nullptr : chips.first());
    for (QPushButton* chip : chips) chip->setFocusPolicy(chip == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace

ChoiceChips::ChoiceChips(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)), m_row(new QHBoxLayout) {
    m_group->setExclusive(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The chips take the keyboard; their holder is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->horizontalScrollBar()->setFixedHeight(4);
    auto* inner = new QWidget(scroll);
    m_row->setParent(nullptr);
    inner->setLayout(m_row);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    m_row->addStretch(1);
    // The chips keep to the top: a row too wide for its place shows its
    // scroll bar below them, not over their lower edge.
    m_row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(inner);
    scroll->setFixedHeight(40 + scroll->horizontalScrollBar()->maximumHeight());
    outer->addWidget(scroll);
    connect(m_group, &QButtonGroup::idClicked, this, &ChoiceChips::chosen);
}

void ChoiceChips::setLabels(const QStringList& labels) {
    const int keep = selected();
    while (m_chips.size() > labels.size()) {
        QPushButton* gone = m_chips.takeLast();
        m_group->removeButton(gone);
        delete gone;
    }
    bool made = false;
    for (int i = 0; i < labels.size(); ++i) {
        if (i == m_chips.size()) {
            made = true;
            auto* chip = new QPushButton(this);
            chip->setProperty("variant", QStringLiteral("chip"));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->installEventFilter(new ChipKeys(this));
            m_group->addButton(chip, i);
            m_row->insertWidget(i, chip);
            m_chips.append(chip);
        }
        m_chips[i]->setText(labels[i]);
    }
    if (made) {
        // Chips made after the fields around the row (a form names its chips
        // once it is built) would come last in the tab order, after Save:
        // they go where the row stands, marked by their holder. Qt orders
        // only widgets that take focus, so all take it for that moment.
        QWidget* holder = findChild<QScrollArea*>({}, Qt::FindDirectChildrenOnly);
        holder->setFocusPolicy(Qt::TabFocus);
        QWidget* previous = holder;
        for (QPushButton* chip : std::as_const(m_chips)) {
            chip->setFocusPolicy(Qt::StrongFocus);
            QWidget::setTabOrder(previous, chip);
            previous = chip;
        }
        holder->setFocusPolicy(Qt::NoFocus);
    }
    if (keep >= 0) setSelected(keep);
    chosenChipTakesTab(m_chips);
}

void ChoiceChips::setSelected(int index) {
    if (QPushButton* target = chip(index)) target->setChecked(true);
    chosenChipTakesTab(m_chips);
}

void ChoiceChips::clearSelection() {
    // An exclusive group never unchecks its last chip by itself.
    m_group->setExclusive(false);
    for (QPushButton* chip : m_chips) chip->setChecked(false);
    m_group->setExclusive(true);
    chosenChipTakesTab(m_chips);
}

int ChoiceChips::selected() const {
    return m_group->checkedId();
}

QPushButton* ChoiceChips::chip(int index) const {
    return index >= 0 && index < m_chips.size() ? m_chips[index] : nullptr;
}

void ChoiceChips::addTrailing(QWidget* widget) {
    m_row->insertWidget(m_row->count() - 1, widget);
}

AsyncArea::AsyncArea(QWidget* content, QWidget* parent) : QStackedWidget(parent), m_content(content) {
    m_loading = new QWidget(this);
    auto* center = new QVBoxLayout(m_loading);
    center->addStretch(1);
    center->addWidget(new ProgressSpinner(28, 2.5, m_loading), 0, Qt::AlignCenter);
    center->addStretch(1);
    addWidget(m_loading);
    addWidget(m_content);
    setCurrentWidget(m_loading);
}

void AsyncArea::replaceSlot(QWidget* widget) {
    if (m_slot) {
        removeWidget(m_slot);
        m_slot->deleteLater();
    }
    m_slot = widget;
    addWidget(widget);
    setCurrentWidget(widget);
}

void AsyncArea::showLoading() {
    setCurrentWidget(m_loading);
}

void AsyncArea::showError(const std::exception_ptr& error) {
    replaceSlot(EmptyState::error(describeFailure(error)));
    m_slotIsError = true;
}

void AsyncArea::showEmpty(EmptyState* empty) {
    replaceSlot(empty);
    m_slotIsError = false;
}

void AsyncArea::showContent() {
    setCurrentWidget(m_content);
}

bool AsyncArea::showsEmpty() const {
    return m_slot && currentWidget() == m_slot && !m_slotIsError;
}

bool AsyncArea::showsError() const {
    return m_slot && currentWidget() == m_slot && m_slotIsError;
}

QString describeFailure(const std::exception_ptr& error) {
    return ErrorPresentation::describeError(error, AppL10n::of().kind());
}

QString activeLocaleTag() {
    return AppL10n::of().localeName();
}

namespace {

class EnterOpens : public QObject {
public:
    EnterOpens(QListView* list, std::function<void(int)> open) : QObject(list), m_list(list), m_open(std::move(open)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !m_list->currentIndex().isValid()) return false;
        m_open(m_list->currentIndex().row());
        return true;
    }

private:
    QListView* m_list;
    std::function<void(int)> m_open;
};

// Frames the row the keyboard stands on while the view has the keyboard:
// the rows' delegates paint no focus of their own, so a view taking Tab
// showed nothing.
void paintKeyboardRowFrame(QAbstractItemView* view, const QRect& row) {
    if (!view->hasFocus() || row.isEmpty()) return;
    QPainter painter(view->viewport());
    QPen pen(AppTheme::current().colors.primary);
    pen.setWidth(2);
    painter.setPen(pen);
    painter.drawRect(row.adjusted(1, 1, -1, -1));
}

// A list of rows (Qt puts the keyboard on the first row when Tab reaches
// the list).
class RowListWithKeyboardFrame final : public QListView {
public:
    using QListView::QListView;

protected:
    void paintEvent(QPaintEvent* event) override {
        QListView::paintEvent(event);
        if (currentIndex().isValid()) paintKeyboardRowFrame(this, visualRect(currentIndex()));
    }
};

// A table of whole rows: the frame spans the current row's shown columns.
class RowTableWithKeyboardFrame final : public QTableView {
public:
    using QTableView::QTableView;

protected:
    void paintEvent(QPaintEvent* event) override {
        QTableView::paintEvent(event);
        const QModelIndex current = currentIndex();
        if (!current.isValid()) return;
        QRect row;
        for (int column = 0; column < model()->columnCount(current.parent()); ++column) {
            if (!isColumnHidden(column)) row |= visualRect(current.siblingAtColumn(column));
        }
        paintKeyboardRowFrame(this, row);
    }
};

}  // namespace

QListView* makeRowList(QAbstractItemModel* model, QAbstractItemDelegate* delegate, std::function<void(int row)> open,
                       QWidget* parent) {
    auto* list = new RowListWithKeyboardFrame(parent);
    list->setModel(model);
    delegate->setParent(list);
    list->setItemDelegate(delegate);
    list->setMouseTracking(true);
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->installEventFilter(new EnterOpens(list, open));
    QObject::connect(list, &QListView::clicked, list, [open](const QModelIndex& index) { open(index.row()); });
    return list;
}

QTableView* makeRowTable(QWidget* parent) {
    auto* table = new RowTableWithKeyboardFrame(parent);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen whole: Tab walking the cells of one row moved nothing
    // on screen and never left the table.
    table->setTabKeyNavigation(false);
    return table;
}

NearEndTrigger::NearEndTrigger(QAbstractItemView* list, std::function<void()> more)
    : QObject(list), m_list(list), m_more(std::move(more)) {
    QScrollBar* bar = list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NearEndTrigger::checkNow);
    connect(bar, &QScrollBar::rangeChanged, this, &NearEndTrigger::checkNow);
    if (QAbstractItemModel* model = list->model()) {
        connect(model, &QAbstractItemModel::rowsInserted, this, &NearEndTrigger::check);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &NearEndTrigger::check);
        connect(model, &QAbstractItemModel::modelReset, this, &NearEndTrigger::check);
    }
    // A hidden list (a tab not shown) asks for nothing until it is shown.
    list->installEventFilter(this);
}

bool NearEndTrigger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::Show) check();
    return false;
}

void NearEndTrigger::check() {
    // The scroll range follows new rows only after the view's next layout.
    if (m_pending) return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        checkNow();
    });
}

void NearEndTrigger::checkNow() {
    if (!m_list->isVisible()) return;
    const QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->maximum() - bar->value() <= m_list->viewport()->height()) m_more();
}

QWidget* makeDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

QString withKeys(const QString& tip, const QKeySequence& keys) {
    const QString named = keys.toString(QKeySequence::NativeText);
    return tip.isEmpty() ? named : tip + QStringLiteral(" (") + named + QLatin1Char(')');
}

QLabel* makeLabel(const QString& text, const char* textStyle, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (textStyle) label->setProperty("textStyle", QString::fromLatin1(textStyle));
    return label;
}

}  // namespace borvik

#include "moc_screen_widgets.cpp"
