#pragma once

class QAbstractScrollArea;

namespace borvik {

// Ends `list`'s rows above a page's floating add button (IconButton::
// setFloating), so that the button covers no row once the list is
// scrolled to its end.
void leaveRoomForFloatingButton(QAbstractScrollArea* list);

}  // namespace borvik
