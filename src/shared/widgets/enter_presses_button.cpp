/*
 * Watches key presses across the whole application and turns a plain Enter on a focused button
 * into a click. The filter returns false to let an event go on to its widget, and true once it has
 * clicked, which ends the event there. focusWithRing works apart from the filter and marks where
 * the next Enter will land.
 */
#include "shared/widgets/enter_presses_button.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace borvik {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // Enter on the number pad carries KeypadModifier, so that flag is masked out first.
        // Ctrl+Enter is left to others, and a held key clicks once.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat()) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !button->isEnabled()) return false;
        // Check boxes and radio buttons keep Qt's behaviour; a button that
        // opens a menu on press opens it with Space or a click.
        const bool push = qobject_cast<QPushButton*>(button) && !static_cast<QPushButton*>(button)->menu();
        const auto* tool = qobject_cast<QToolButton*>(button);
        if (!push && !(tool && !tool->menu())) return false;
        button->click();
        return true;
    }
};

}  // namespace

void pressButtonsOnEnter(QObject* owner) {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(new EnterPressesButton(owner));
}

void focusWithRing(QWidget* target) {
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    // A focus change for OtherFocusReason does not set this mark itself, and styles read it to
    // decide on the ring.
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->update();
}

}  // namespace borvik
