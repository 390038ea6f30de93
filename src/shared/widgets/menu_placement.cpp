#include "shared/widgets/menu_placement.h"

#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace borvik {
namespace {

// Moves the menu when it is about to appear: by then Qt has placed it, and
// a move before the window maps shows no jump.
class KeepInsideWindow : public QObject {
public:
    KeepInsideWindow(QMenu* menu, QWidget* anchor) : QObject(menu), m_anchor(anchor) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && m_anchor) place(static_cast<QMenu*>(watched));
        return false;
    }

private:
    void place(QMenu* menu) const {
        const QWidget* window = m_anchor->window();
        const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
        QRect at = menu->geometry();
        if (at.right() <= inside.right()) return;
        const int anchorRight = m_anchor->mapToGlobal(QPoint(m_anchor->width(), 0)).x();
        at.moveRight(qMin(anchorRight - 1, inside.right()));
        if (at.left() < inside.left()) at.moveLeft(inside.left());
        menu->move(at.topLeft());
    }

    QPointer<QWidget> m_anchor;
};

}  // namespace

void setMenuInsideWindow(QToolButton* button, QMenu* menu) {
    menu->installEventFilter(new KeepInsideWindow(menu, button));
    button->setMenu(menu);
}

}  // namespace borvik
