#include "shared/widgets/floating_button_room.h"

#include <QAbstractScrollArea>

namespace borvik {

void leaveRoomForFloatingButton(QAbstractScrollArea* list) {
    // The button's 56 px, its 20 px from the page's edge and as much again
    // between it and the last row.
    list->setStyleSheet(QStringLiteral("QAbstractScrollArea { padding-bottom: 96px; }"));
}

}  // namespace borvik
