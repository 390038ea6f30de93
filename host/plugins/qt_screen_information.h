/*
 * Declares a ScreenInformation implementation that returns its screens by value as a list.
 */
#pragma once

#include "platform/screen_information.h"

namespace borvik {

class QtScreenInformation final : public ScreenInformation {
    Q_OBJECT
public:
    QtScreenInformation();
    QList<ScreenInfo> screens() const override;
};

} // namespace borvik
