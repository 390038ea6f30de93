#pragma once

#include <QObject>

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

}  // namespace borvik
