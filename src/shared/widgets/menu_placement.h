#pragma once

class QMenu;
class QToolButton;

namespace borvik {

// Gives the button its menu and keeps that menu inside the button's window.
// Qt opens a tool button's menu at the button's left edge and only keeps it
// on the screen, so a menu of a button at the window's right edge hangs out
// past the window; there it is aligned with the button's right edge instead.
void setMenuInsideWindow(QToolButton* button, QMenu* menu);

}  // namespace borvik
