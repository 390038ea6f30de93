#include "features/reminders/presentation/lost_notes_list.h"

#include "core/theme/app_theme.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/lost_edit_view.h"
#include "shared/widgets/screen_widgets.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <limits>

namespace borvik {

// Named, so a unity build that joins this file with its neighbours keeps
// these helpers apart from theirs.
namespace lost_note_rows {

constexpr int kPadX = 16;
constexpr int kPadY = 8;
constexpr int kAvatar = 36;
constexpr int kGap = 16;
constexpr int kLineGap = 2;
constexpr int kButtonHeight = 36;
constexpr int kButtonPadX = 12;
constexpr int kButtonGap = 4;
// No row is lower than its avatar and buttons, whatever its words.
constexpr int kRowAtLeast = std::max(kAvatar, kButtonHeight) + 2 * kPadY;

QFont titleFont() { return RowPaint::font(int(TextStyleRole::bodyLarge)); }
QFont valuesFont() { return RowPaint::font(int(TextStyleRole::bodySmall)); }
QFont buttonFont() { return RowPaint::font(int(TextStyleRole::labelLarge), 600); }

// A button's width by its label. The list has but a few labels, and
// measuring one shapes it: each is measured once a font.
int buttonWidth(const QString& label) {
    static QHash<QString, int> widths;
    const QFont font = buttonFont();
    const QString key = font.key() + u'\x1f' + label;
    auto found = widths.constFind(key);
    if (found == widths.constEnd()) found = widths.insert(key, QFontMetrics(font).horizontalAdvance(label) + 2 * kButtonPadX);
    return *found;
}

// Lays `text` out word-wrapped at `width` and returns its height. The layout
// keeps its shaped glyphs, so the row paints from it without shaping again.
int layOutWrapped(QTextLayout& layout, const QString& text, const QFont& font, int width) {
    if (text.isEmpty()) return 0;
    QString lines = text;
    lines.replace(u'\n', QChar::LineSeparator);
    layout.setText(lines);
    layout.setFont(font);
    layout.setCacheEnabled(true);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (line.lineNumber() > 0) height += leading;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return qCeil(height);
}

// Where a row's text goes: between the avatar and its first button.
QRect textArea(const QRect& row, const QList<QRect>& buttons) {
    const int left = row.left() + kPadX + kAvatar + kGap;
    const int right = (buttons.isEmpty() ? row.right() - kPadX : buttons.front().left() - 12);
    return QRect(left, row.top() + kPadY, std::max(80, right - left), row.height() - 2 * kPadY);
}

}  // namespace lost_note_rows


LostNotesModel::LostNotesModel(QObject* parent) : KeyedListModel<LostEdit>(parent), m_step(new QTimer(this)) {
    m_step->setSingleShot(true);
    m_step->setInterval(0);
    connect(m_step, &QTimer::timeout, this, [this] { fillStep(kSlice); });
    // A row's words follow its note; those of notes that left go with them.
    connect(this, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        for (int row = from.row(); row <= to.row(); ++row) m_words.remove(item(row).id);
    });
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        for (int row = first; row <= last; ++row) m_words.remove(item(row).id);
    });
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_words.clear(); });
}

void LostNotesModel::follow(QList<LostEdit> notes, int firstRows) {
    m_wanted = std::move(notes);
    fillStep(std::max(1, firstRows));
}

void LostNotesModel::fillStep(int rows) {
    m_step->stop();
    // The rows shown stay (they are the newest, first in the list) and `rows`
    // more join them; a list no longer than that comes at once.
    // `rows` may be without bound (a page not yet shown): added in the wider type.
    const qsizetype upTo = std::min<qsizetype>(m_wanted.size(), qsizetype(rowCount()) + rows);
    setRows(upTo == m_wanted.size() ? m_wanted : m_wanted.mid(0, upTo));
    if (upTo < m_wanted.size()) m_step->start();
}

void LostNotesModel::retranslate() {
    if (rowCount() == 0) return;
    Q_EMIT layoutAboutToBeChanged();
    m_words.clear();
    Q_EMIT layoutChanged();
}

const LostNotesModel::Words& LostNotesModel::wordsOf(int row) const {
    const LostEdit& note = item(row);
    auto found = m_words.find(note.id);
    if (found == m_words.end()) {
        const L10nKind kind = AppL10n::of().kind();
        const QString locale = activeLocaleTag();
        found = m_words.insert(note.id, Words{lostRecordText(note, kind, locale), lostValuesText(note, kind, locale)});
    }
    return *found;
}

QVariant LostNotesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const Words& words = wordsOf(index.row());
        return words.record + u'\n' + words.values;
    }
    return {};
}

Qt::ItemFlags LostNotesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QList<LostNoteAction> LostNotesModel::actions(int row) const {
    // A record deleted there, or a change refused for the user's role, takes
    // nothing again: its note is only told.
    if (!item(row).canApplyAgain()) return {LostNoteAction::dismiss};
    return {LostNoteAction::applyAgain, LostNoteAction::dismiss};
}

QString LostNotesModel::actionLabel(int row, LostNoteAction action) const {
    if (action == LostNoteAction::dismiss) return texts::sync::dismissLost();
    return item(row).isDeletion() ? texts::sync::deleteAgain() : texts::sync::applyAgain();
}

std::optional<int> LostNotesModel::heightAt(int row, int width) const {
    const Words& words = wordsOf(row);
    if (words.width != width) return std::nullopt;
    return words.height;
}

void LostNotesModel::keepHeight(int row, int width, int height) const {
    Words& words = const_cast<Words&>(wordsOf(row));
    words.width = width;
    words.height = height;
}

LostNoteDelegate::LostNoteDelegate(QListView* view) : QStyledItemDelegate(view), m_view(view), m_laid(kLaidRows) {}

const LostNoteDelegate::Laid& LostNoteDelegate::laidOut(const LostNotesModel& model, int row, int textWidth) const {
    const QString record = model.recordText(row);
    const QString values = model.valuesText(row);
    // Keyed by the words themselves: a note that changed, or another
    // language, is laid out anew.
    const QString key = QString::number(textWidth) + u'\x1f' + record + u'\x1f' + values;
    if (const Laid* kept = m_laid.object(key)) return *kept;
    auto* laid = new Laid;
    laid->recordHeight = lost_note_rows::layOutWrapped(laid->record, record, lost_note_rows::titleFont(), textWidth);
    laid->valuesHeight = lost_note_rows::layOutWrapped(laid->values, values, lost_note_rows::valuesFont(), textWidth);
    m_laid.insert(key, laid);
    return *laid;
}

QList<QRect> LostNoteDelegate::buttonRects(const LostNotesModel& model, int row, const QRect& rowRect) {
    const QList<LostNoteAction> actions = model.actions(row);
    QList<QRect> rects(actions.size());
    int right = rowRect.right() - lost_note_rows::kPadX + 1;
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        const int width = lost_note_rows::buttonWidth(model.actionLabel(row, actions[i]));
        rects[i] = QRect(right - width, rowRect.center().y() - lost_note_rows::kButtonHeight / 2 + 1, width, lost_note_rows::kButtonHeight);
        right -= width + lost_note_rows::kButtonGap;
    }
    return rects;
}

QSize LostNoteDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = qobject_cast<const LostNotesModel*>(index.model());
    if (!model) return {};
    const int width = m_view->viewport()->width();
    if (const std::optional<int> kept = model->heightAt(index.row(), width)) return QSize(200, *kept);
    const QRect text = lost_note_rows::textArea(QRect(0, 0, width, 100), buttonRects(*model, index.row(), QRect(0, 0, width, 100)));
    const Laid& laid = laidOut(*model, index.row(), text.width());
    const int textHeight = laid.recordHeight + lost_note_rows::kLineGap + laid.valuesHeight;
    const int height = std::max(textHeight + 2 * lost_note_rows::kPadY, lost_note_rows::kRowAtLeast);
    model->keepHeight(index.row(), width, height);
    // A small width: the list stretches each row to its viewport.
    return QSize(200, height);
}

void LostNoteDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const LostNotesModel*>(index.model());
    if (!model) return;
    const auto* view = qobject_cast<const LostNotesView*>(m_view);
    const int row = index.row();
    const ColorScheme& c = AppTheme::current().colors;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The hover band only: the keyboard's place is the button in focus.
    QStyleOptionViewItem band = option;
    band.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    paintRowBackground(painter, band);

    const QRect r = option.rect;
    CustomerAvatar::paint(*painter, QRectF(r.left() + lost_note_rows::kPadX, r.center().y() - lost_note_rows::kAvatar / 2 + 1, lost_note_rows::kAvatar,
                                           lost_note_rows::kAvatar),
                          model->recordText(row));

    const QList<QRect> buttons = buttonRects(*model, row, r);
    const QRect text = lost_note_rows::textArea(r, buttons);
    const Laid& laid = laidOut(*model, row, text.width());
    painter->setPen(c.onSurface);
    laid.record.draw(painter, text.topLeft());
    painter->setPen(c.onSurfaceVariant);
    laid.values.draw(painter, QPoint(text.left(), text.top() + laid.recordHeight + lost_note_rows::kLineGap));

    const QList<LostNoteAction> actions = model->actions(row);
    const bool focused = view && view->hasFocus() && view->currentIndex() == index;
    painter->setFont(lost_note_rows::buttonFont());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const QRectF button = QRectF(buttons[i]).adjusted(0.5, 0.5, -0.5, -0.5);
        if (view && view->hoveredButton() == std::pair<int, int>(row, int(i))) {
            QColor hover = c.primary;
            hover.setAlphaF(0.08f);
            painter->setPen(Qt::NoPen);
            painter->setBrush(hover);
            painter->drawRoundedRect(button, lost_note_rows::kButtonHeight / 2.0, lost_note_rows::kButtonHeight / 2.0);
        }
        if (focused && view->focusedButton() == i) {
            QPen ring(c.primary);
            ring.setWidthF(2);
            painter->setPen(ring);
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(button.adjusted(1, 1, -1, -1), lost_note_rows::kButtonHeight / 2.0 - 1,
                                     lost_note_rows::kButtonHeight / 2.0 - 1);
        }
        painter->setPen(c.primary);
        painter->drawText(buttons[i], Qt::AlignCenter | Qt::TextSingleLine, model->actionLabel(row, actions[i]));
    }
    painter->restore();
}

LostNotesView::LostNotesView(LostNotesModel* model, Run run, QWidget* parent)
    : QListView(parent), m_model(model), m_run(std::move(run)) {
    setObjectName(QStringLiteral("lostEditsList"));
    setModel(model);
    setItemDelegate(new LostNoteDelegate(this));
    // The page scrolls: the list is as tall as its rows and never scrolls itself.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setFixedHeight(0);
    // Rows that came take their least room at once, before they are measured.
    connect(model, &QAbstractItemModel::rowsInserted, this, &LostNotesView::makeRoomForRows);
    connect(model, &QAbstractItemModel::modelReset, this, &LostNotesView::makeRoomForRows);
}

void LostNotesView::makeRoomForRows() {
    fitHeight();
    QScrollArea* area = pageArea();
    if (!area || !isVisible()) return;
    // A layout request climbs one block a turn, and the page's scroll area
    // hears of its content's new height a turn later still: the rows would be
    // measured before the page had made room for them. The blocks up to the
    // page are laid out now and the scroll area told, so its scroll bar comes
    // before the measuring.
    const auto layOutPage = [this, area] {
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (QLayout* layout = up->layout()) layout->activate();
            if (up == area->widget()) break;
        }
        QCoreApplication::sendPostedEvents(area->viewport(), QEvent::LayoutRequest);
    };
    layOutPage();
    if (m_model->rowCount() == 0) return;
    // The rows are measured now, at the width they keep, rather than in the
    // frame: the list then takes its true height, and the rows still to join
    // their estimate, before anything is painted, so the frame is painted once
    // and not again when the list's height settles.
    const int before = height();
    doItemsLayout();
    if (height() != before) layOutPage();
}

void LostNotesView::doItemsLayout() {
    m_laidRows = m_model->rowCount();
    QListView::doItemsLayout();
}

void LostNotesView::updateGeometries() {
    QListView::updateGeometries();
    fitHeight();
}

void LostNotesView::fitHeight() {
    // Measuring a row's words is most of the cost of a row, and they wrap at
    // the list's width, which the page's scroll bar narrows once the page is
    // taller than the window. Rows not yet laid out, joined or still to join,
    // take room before they are measured, so the page settles its scroll bar
    // first and the rows are measured once, at the width they keep: the mean
    // height of the rows laid out (their least height before any is), so the
    // list mostly keeps its height when they are laid out. The page's scroll
    // bar is then near its last range from the first frame.
    const int rows = m_model->rowCount();
    const int laidRows = std::min(m_laidRows, rows);
    const int laidOut = laidRows == 0 ? 0 : contentsSize().height();
    const int each = laidRows == 0 ? lost_note_rows::kRowAtLeast
                                   : std::max(lost_note_rows::kRowAtLeast, laidOut / std::max(1, m_laidRows));
    const int notLaid = rows - laidRows + m_model->rowsToJoin();
    const int height = rows == 0 ? 0
                                 : std::max(laidOut, laidRows * lost_note_rows::kRowAtLeast) + notLaid * each +
                                       2 * frameWidth();
    if (height != this->height() || minimumHeight() != height) setFixedHeight(height);
}

int LostNotesView::rowsInSight() const {
    QScrollArea* area = pageArea();
    if (!area || !isVisible()) return std::numeric_limits<int>::max();
    // The list starts no higher than the page's top, so no row past the
    // page's scrolled-to bottom is in sight.
    const int bottom = area->verticalScrollBar()->value() + area->viewport()->height();
    return bottom / lost_note_rows::kRowAtLeast + 2;
}

void LostNotesView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // Rows wrap at the list's width: a new width measures them again.
    if (viewport()->width() != m_laidOutWidth) {
        m_laidOutWidth = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

QScrollArea* LostNotesView::pageArea() const {
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (area && area->widget()) return area;
    }
    return nullptr;
}

void LostNotesView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // A row pressed is in sight already: scrolling it under the pointer would
    // move the button away before it is released.
    if (m_inPress) return;
    // The page's scroll area brings the row into sight; the list has no scrolling of its own.
    QScrollArea* area = pageArea();
    if (!area) {
        QListView::scrollTo(index, hint);
        return;
    }
    const QRect rect = visualRect(index);
    if (!rect.isValid()) return;
    const QPoint centre = viewport()->mapTo(area->widget(), rect.center());
    area->ensureVisible(centre.x(), centre.y(), rect.width() / 2, rect.height() / 2 + 8);
}

QModelIndex LostNotesView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A page is what the page's scroll area shows, not the whole list.
    const QModelIndex current = currentIndex();
    QScrollArea* area = pageArea();
    if ((action != MovePageUp && action != MovePageDown) || !current.isValid() || !area) {
        return QListView::moveCursor(action, modifiers);
    }
    const QRect rect = visualRect(current);
    const int step = area->viewport()->height();
    const int y = std::clamp(rect.center().y() + (action == MovePageDown ? step : -step), 0, viewport()->height() - 1);
    const QModelIndex to = indexAt(QPoint(rect.center().x(), y));
    return to.isValid() ? to : QListView::moveCursor(action == MovePageDown ? MoveEnd : MoveHome, modifiers);
}

void LostNotesView::focusButton(int row, int button) {
    if (row < 0 || row >= m_model->rowCount()) return;
    m_button = std::clamp(button, 0, std::max(0, buttonsOf(row) - 1));
    const QModelIndex index = m_model->index(row, 0);
    if (currentIndex() != index) {
        setCurrentIndex(index);
    } else {
        scrollTo(index);
    }
    viewport()->update(visualRect(index));
}

void LostNotesView::focusRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    focusButton(row, 0);
    setFocus(Qt::OtherFocusReason);
}

void LostNotesView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (current.isValid()) m_button = std::min(m_button, std::max(0, buttonsOf(current.row()) - 1));
}

int LostNotesView::firstRowInSight() const {
    QScrollArea* area = pageArea();
    if (!area) return 0;
    const QPoint top = viewport()->mapFrom(area->viewport(), QPoint(0, 0));
    const QModelIndex index = indexAt(QPoint(viewport()->width() / 2, std::max(0, top.y())));
    return index.isValid() ? index.row() : 0;
}

void LostNotesView::focusInEvent(QFocusEvent* event) {
    // A click places the keyboard on what it pressed; Tab and Shift+Tab come
    // in at the first or last button of the current row, or of the first row in sight.
    if (m_model->rowCount() > 0 && event->reason() != Qt::MouseFocusReason) {
        const int row = currentIndex().isValid() ? currentIndex().row() : firstRowInSight();
        if (event->reason() == Qt::BacktabFocusReason) {
            focusButton(row, buttonsOf(row) - 1);
        } else if (event->reason() == Qt::TabFocusReason) {
            focusButton(row, 0);
        } else {
            focusButton(row, m_button);
        }
    }
    QListView::focusInEvent(event);
}

bool LostNotesView::focusNextPrevChild(bool next) {
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        const int row = current.row();
        const int button = m_button + (next ? 1 : -1);
        if (button >= 0 && button < buttonsOf(row)) {
            focusButton(row, button);
            return true;
        }
        const int other = row + (next ? 1 : -1);
        if (other >= 0 && other < m_model->rowCount()) {
            focusButton(other, next ? 0 : buttonsOf(other) - 1);
            return true;
        }
    }
    // Past the first or last button: on out of the list, as from any button.
    return QListView::focusNextPrevChild(next);
}

void LostNotesView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const bool forward = (event->key() == Qt::Key_Right) != rtl;
            focusButton(current.row(), m_button + (forward ? 1 : -1));
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            const QList<LostNoteAction> actions = m_model->actions(current.row());
            if (m_button < actions.size()) press(current.row(), actions[m_button]);
            return;
        }
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

std::pair<int, int> LostNotesView::buttonAt(const QPoint& at) const {
    const QModelIndex index = indexAt(at);
    if (!index.isValid()) return {-1, -1};
    const QList<QRect> rects = LostNoteDelegate::buttonRects(*m_model, index.row(), visualRect(index));
    for (qsizetype i = 0; i < rects.size(); ++i) {
        if (rects[i].contains(at)) return {index.row(), int(i)};
    }
    return {-1, -1};
}

void LostNotesView::mouseMoveEvent(QMouseEvent* event) {
    QListView::mouseMoveEvent(event);
    const std::pair<int, int> over = buttonAt(event->position().toPoint());
    if (over == m_hovered) return;
    for (const int row : {m_hovered.first, over.first}) {
        if (row >= 0 && row < m_model->rowCount()) viewport()->update(visualRect(m_model->index(row, 0)));
    }
    m_hovered = over;
    if (over.first >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void LostNotesView::leaveEvent(QEvent* event) {
    QListView::leaveEvent(event);
    if (m_hovered.first >= 0 && m_hovered.first < m_model->rowCount()) {
        viewport()->update(visualRect(m_model->index(m_hovered.first, 0)));
    }
    m_hovered = {-1, -1};
    viewport()->unsetCursor();
}

void LostNotesView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? buttonAt(event->position().toPoint()) : std::pair(-1, -1);
    m_inPress = true;
    QListView::mousePressEvent(event);
    m_inPress = false;
}

void LostNotesView::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const std::pair<int, int> over = buttonAt(event->position().toPoint());
    const bool same = over == m_pressed;
    m_pressed = {-1, -1};
    if (!same || over.first < 0) return;
    focusButton(over.first, over.second);
    press(over.first, m_model->actions(over.first)[over.second]);
}

void LostNotesView::press(int row, LostNoteAction action) {
    if (row < 0 || row >= m_model->rowCount() || !m_model->actions(row).contains(action)) return;
    // A copy: the action may change the list.
    const LostEdit note = m_model->item(row);
    m_run(note, action);
}

}  // namespace borvik

#include "moc_lost_notes_list.cpp"
