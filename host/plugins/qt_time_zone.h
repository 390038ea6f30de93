/*
 * Declares the TimeZone implementation that answers with the system's zone ID.
 */
#pragma once

#include "platform/time_zone.h"

namespace borvik {

class QtTimeZone final : public TimeZone {
    Q_OBJECT
public:
    QString localTimeZone() const override;
};

} // namespace borvik
