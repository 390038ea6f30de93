/*
 * Reports the system's time zone ID, or "UTC" when Qt can determine none.
 */
#include "plugins/qt_time_zone.h"

#include <QTimeZone>

namespace borvik {

QString QtTimeZone::localTimeZone() const {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

} // namespace borvik

#include "moc_qt_time_zone.cpp"
