#pragma once

#include "data/sync/lost_edits.h"
#include "features/ledger/keyed_list_model.h"

#include <QCache>
#include <QHash>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>

#include <functional>

class QScrollArea;

namespace borvik {

// What a note's row offers: applying it again (deleting again, for a lost
// deletion) and forgetting it. A note whose record went offers only the latter.
enum class LostNoteAction { applyAgain, dismiss };

/**
 * The user's notes as the bell lists them, merged by id. A long list comes
 * in slices, one an event-loop turn, so "Show all" over thousands of notes
 * never holds the window; the words of a row are made when it is first asked
 * for and kept until its note changes.
 */
class LostNotesModel : public KeyedListModel<LostEdit> {
    Q_OBJECT
public:
    // Rows that join in one turn. A row's words and height cost tens of
    // microseconds; a slice stays well within a frame.
    static constexpr int kSlice = 150;

    explicit LostNotesModel(QObject* parent = nullptr);

    // The notes to list, newest first: the first `firstRows` now (at least
    // one), the rest a slice a turn over the next turns.
    void follow(QList<LostEdit> notes, int firstRows = kSlice);
    // Whether rows of the last list are still to join.
    bool filling() const { return rowCount() < m_wanted.size(); }
    // Rows of the last list still to join.
    int rowsToJoin() const { return int(m_wanted.size()) - rowCount(); }
    // The words again, in the language now active.
    void retranslate();

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QString recordText(int row) const { return wordsOf(row).record; }
    QString valuesText(int row) const { return wordsOf(row).values; }
    QList<LostNoteAction> actions(int row) const;
    // The label of an action of a row, as its button says it.
    QString actionLabel(int row, LostNoteAction action) const;

    // The row's height at a width, once measured.
    std::optional<int> heightAt(int row, int width) const;
    void keepHeight(int row, int width, int height) const;

protected:
    QString keyOf(const LostEdit& row) const override { return row.id; }
    bool sameShown(const LostEdit& a, const LostEdit& b) const override { return a == b; }

private:
    struct Words {
        QString record;
        QString values;
        int width = -1;
        int height = 0;
    };
    const Words& wordsOf(int row) const;
    void fillStep(int rows);

    QList<LostEdit> m_wanted;
    // The next slice joins on a timer, not a queued call: queued calls run
    // before the frame that was asked for, a timer after it.
    QTimer* m_step;
    mutable QHash<QString, Words> m_words;
};

// Paints a note: the avatar, the record and, below it, the values, both
// word-wrapped, and the row's buttons at its end. Heights are measured once a
// width and kept by the model.
class LostNoteDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LostNoteDelegate(QListView* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where each of the row's buttons is, in the row's order, in a row at `rowRect`.
    static QList<QRect> buttonRects(const LostNotesModel& model, int row, const QRect& rowRect);

private:
    // A row's words laid out at a width, measured and painted from one shaping.
    struct Laid {
        QTextLayout record;
        QTextLayout values;
        int recordHeight = 0;
        int valuesHeight = 0;
    };
    // More than a page and a slice of rows: those in sight stay laid out
    // while "Show all" measures the rest.
    static constexpr int kLaidRows = 400;
    const Laid& laidOut(const LostNotesModel& model, int row, int textWidth) const;

    QListView* m_view;
    mutable QCache<QString, Laid> m_laid;
};

/**
 * The notes' list inside the scrolling notifications page: as tall as its
 * rows, so the page scrolls it with the other blocks, while only the rows in
 * sight are painted. A click on a row's button runs it; the keyboard reaches
 * every button: Tab and Shift+Tab go button by button through the rows (and
 * on out of the list), Left and Right within a row, Up and Down from row to
 * row, Enter or Space presses the button in focus.
 */
class LostNotesView : public QListView {
    Q_OBJECT
public:
    using Run = std::function<void(const LostEdit& note, LostNoteAction action)>;
    LostNotesView(LostNotesModel* model, Run run, QWidget* parent = nullptr);

    LostNotesModel* notes() const { return m_model; }
    // The button in focus in the current row (its index among the row's buttons).
    int focusedButton() const { return m_button; }
    // The button under the mouse, as (row, index among its buttons); row -1 for none.
    std::pair<int, int> hoveredButton() const { return m_hovered; }
    // Presses a row's button as a click would.
    void press(int row, LostNoteAction action);
    // Takes the keyboard at a row's first button.
    void focusRow(int row);
    // The most rows the page can show down to the bottom it is scrolled to
    // (each row is at least as tall as its avatar and buttons); without
    // bound before the page is shown.
    int rowsInSight() const;

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Notes how many rows the layout measured: the rest take room by them.
    void doItemsLayout() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // As tall as its rows, or as their least room while some are not yet
    // laid out, and room for the rows still to join.
    void fitHeight();
    // The least room for rows that joined, with the page laid out around it.
    void makeRoomForRows();
    // The page's scroll area, which scrolls the list with the other blocks.
    QScrollArea* pageArea() const;
    // The first row the page shows, where the keyboard comes into the list.
    int firstRowInSight() const;
    std::pair<int, int> buttonAt(const QPoint& at) const;
    void focusButton(int row, int button);
    int buttonsOf(int row) const { return int(m_model->actions(row).size()); }

    LostNotesModel* m_model;
    Run m_run;
    int m_button = 0;
    std::pair<int, int> m_hovered{-1, -1};
    // The button a press began on; a release on the same one presses it.
    std::pair<int, int> m_pressed{-1, -1};
    bool m_inPress = false;
    int m_laidOutWidth = -1;
    // The rows the last layout measured.
    int m_laidRows = 0;
};

}  // namespace borvik
