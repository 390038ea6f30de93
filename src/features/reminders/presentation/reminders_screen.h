#pragma once

#include "core/state/provider.h"
#include "features/reminders/presentation/reminders_model.h"

#include <QWidget>

class QListView;
class QMenu;

namespace borvik {

class AppBar;
class AsyncArea;
class EmptyState;

/**
 * What customers owe that is overdue, due today or due within three days, in
 * those sections, with a message, a payment and a later due date for every
 * entry. The list is painted rows over ReminderRowsModel, so a shop with
 * thousands of overdue debts scrolls as fast as one with ten.
 */
class RemindersScreen : public QWidget {
    Q_OBJECT
public:
    explicit RemindersScreen(ProviderContainer& container, QWidget* parent = nullptr);

    ReminderRowsModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    AsyncArea* area() const { return m_area; }

    void message(int row);
    void payment(int row);
    // The entry's due date becomes today + `days`.
    void extend(int row, int days);
    // The actions of an entry as a menu at `where` (keyboard and context menu).
    void showActions(int row, const QPoint& where);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void retranslate();
    void showExtendMenu(int row, const QPoint& where);
    // The actions on an entry as it was when chosen: the list may have
    // changed under an open menu.
    void messageFor(const DueDebt& item);
    void extendItem(const DueDebt& item, int days);
    void addExtendActions(QMenu* menu, const DueDebt& item);

    ProviderContainer& m_container;
    AppBar* m_bar;
    AsyncArea* m_area;
    QListView* m_list;
    ReminderRowsModel* m_model;
};

}  // namespace borvik
