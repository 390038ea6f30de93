#pragma once

#include <QObject>

class QWidget;

namespace borvik {

/**
 * Makes Enter on a focused push or tool button press it, as Space does. Qt's
 * buttons answer Enter only as a dialog's default button, and the app's
 * sheets and pages are no dialogs: a keyboard user would find Enter dead on
 * every button. Installed on the application for the life of `owner`.
 *
 * @code
 *   pressButtonsOnEnter(this);  // in the root widget's constructor
 * @endcode
 */
void pressButtonsOnEnter(QObject* owner);

/**
 * Gives `target` the keyboard with its focus ring showing, as if reached by
 * Tab: the place Enter acts on next is visible even when the user got there
 * by a click (which clears the window's keyboard mark).
 */
void focusWithRing(QWidget* target);

}  // namespace borvik
