#pragma once

#include "core/state/provider.h"
#include "data/sync/lost_edits.h"
#include "domain/entities/reminder.h"

#include <QDate>
#include <QList>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace borvik {

class FrameTile;
class LostNotesModel;
class LostNotesView;
enum class LostNoteAction;

// A row of what needs attention: the avatar, the title and its line below,
// and at the end an optional chip and amount; a tap runs `tap`.
FrameTile* attentionRow(const QString& title, const QString& subtitle, const QString& amount, QWidget* chip,
                        std::function<void()> tap, QWidget* parent);
// One reminder item as such a row, with its days overdue (or to go) from
// `today`; a tap opens the debt.
FrameTile* dueItemRow(ProviderContainer& container, const DueDebt& item, const QDate& today, QWidget* parent);

/**
 * The bell: its badge counts what needs attention soon (the reminder items,
 * and the owner's bills, repayments and special days); a press opens the
 * notifications page.
 */
class NotificationsBell : public QToolButton {
    Q_OBJECT
public:
    explicit NotificationsBell(ProviderContainer& container, QWidget* parent = nullptr);
    QString badgeText() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    ProviderContainer& m_container;
    QString m_badge;
};

// The blocks of what the bell counts, each with a link to its full list.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    // Pushes the page over the navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container);

private:
    // The blocks of the items, drawn again whenever they change.
    void render();
    // The user's notes, merged into their list: a note that went takes its
    // row along, one that came adds its own, and the others stay as they are.
    void renderLost();
    void runLost(const LostEdit& edit, LostNoteAction action);
    void goTo(const QString& routeName);
    // Whether the page has nothing at all: no item, and the notes read and none.
    bool nothingToShow() const;

    ProviderContainer& m_container;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column;
    QWidget* m_lostBlock = nullptr;
    QVBoxLayout* m_lostColumn = nullptr;
    QWidget* m_showAllLost = nullptr;
    LostNotesModel* m_lostModel = nullptr;
    LostNotesView* m_lostList = nullptr;
    bool m_anyLost = false;
    bool m_lostKnown = false;
    // Whether the other blocks were last drawn as the empty state; none before the first drawing.
    std::optional<bool> m_drawnEmpty;
    QVBoxLayout* m_othersColumn = nullptr;
};

}  // namespace borvik
