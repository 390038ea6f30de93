#pragma once

#include "shared/widgets/app_icons.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QKeySequence>
#include <QWidget>

#include <exception>
#include <functional>

class QAbstractItemDelegate;
class QAbstractItemView;
class QAbstractItemModel;
class QButtonGroup;
class QListView;
class QTableView;
class QHBoxLayout;
class QLabel;

namespace borvik {

class EmptyState;

// The pieces the app's screens are made of: the app bar, icon buttons,
// single-choice chips, lists of painted rows and the area that shows a
// holder's loading, error, empty and filled states alike.

// A page's top bar: the title and, at its end, the actions.
class AppBar : public QWidget {
    Q_OBJECT
public:
    explicit AppBar(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void addAction(QWidget* action);

private:
    QLabel* m_title;
    QHBoxLayout* m_actions;
};

// A round icon button with a tooltip; follows theme changes.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(AppIcon icon, const QString& tooltip, std::function<void()> action, QWidget* parent = nullptr);
    void setIconColor(const QColor& color);
    // The floating add button of a page: 56 px, filled with the primary container.
    void setFloating();

private:
    void refreshIcon();
    AppIcon m_icon;
    QColor m_color;
    bool m_floating = false;
};

// A row of chips of which exactly one is selected; choosing the selected chip
// again keeps it. Arrow keys move between chips, as in a tab bar.
class ChoiceChips : public QWidget {
    Q_OBJECT
public:
    explicit ChoiceChips(QWidget* parent = nullptr);
    // Replaces the labels; the selection stays on its index.
    void setLabels(const QStringList& labels);
    void setSelected(int index);
    // No chip selected (a choice not made yet).
    void clearSelection();
    int selected() const;
    QPushButton* chip(int index) const;
    // Appends a widget after the chips (the sort chip of the customers screen).
    void addTrailing(QWidget* widget);

Q_SIGNALS:
    void chosen(int index);

private:
    QButtonGroup* m_group;
    QHBoxLayout* m_row;
    QList<QPushButton*> m_chips;
};

// Loading (a centred spinner), failed (the "Error" panel with the error's
// text), empty (a given panel) or the content.
class AsyncArea : public QStackedWidget {
    Q_OBJECT
public:
    explicit AsyncArea(QWidget* content, QWidget* parent = nullptr);
    void showLoading();
    void showError(const std::exception_ptr& error);
    void showEmpty(EmptyState* empty);
    void showContent();
    bool showsContent() const { return currentWidget() == m_content; }
    bool showsEmpty() const;
    bool showsError() const;

private:
    void replaceSlot(QWidget* widget);
    QWidget* m_content;
    QWidget* m_loading;
    QWidget* m_slot = nullptr;
    bool m_slotIsError = false;
};

// The localised text of a failure, for panels and snackbars.
QString describeFailure(const std::exception_ptr& error);

// The locale tag of the active language, for day labels.
QString activeLocaleTag();

// A list of painted rows that opens a row on a click or on Enter; arrow
// keys move the current row.
QListView* makeRowList(QAbstractItemModel* model, QAbstractItemDelegate* delegate, std::function<void(int row)> open,
                       QWidget* parent);

// A table whose rows are chosen whole, one at a time, and not edited; Tab
// leaves it instead of walking a row's cells. It frames the row the keyboard
// stands on while it has the keyboard.
QTableView* makeRowTable(QWidget* parent);

// Calls `more` whenever the list's rows end less than a screenful below what
// it shows, also when they do not fill it: where a paged list asks for its
// next page. Checks after scrolling, resizing and every change of the rows;
// check() asks once more (after a new value that may say there is more).
class NearEndTrigger : public QObject {
public:
    NearEndTrigger(QAbstractItemView* list, std::function<void()> more);
    // Checks once the list has laid out its rows.
    void check();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkNow();
    QAbstractItemView* m_list;
    std::function<void()> m_more;
    bool m_pending = false;
};

// A horizontal 1-pixel divider.
QWidget* makeDivider(QWidget* parent = nullptr);
// A label in a text style of the theme.
QLabel* makeLabel(const QString& text, const char* textStyle, QWidget* parent = nullptr);
// A tooltip that names the keys doing the same: "New customer (Ctrl+N)".
QString withKeys(const QString& tip, const QKeySequence& keys);

}  // namespace borvik
