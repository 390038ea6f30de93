#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace borvik::testing {

// Runs a block in a named zone whatever TZ the suite was started with, so the
// daylight-saving cases run in a zone that has it. Local date-times made in
// the block are in that zone.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedZone() {
        if (m_had) qputenv("TZ", m_saved);
        else qunsetenv("TZ");
        tzset();
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    QByteArray m_saved;
    bool m_had;
};

}  // namespace borvik::testing
