#pragma once

#include <QString>
#include <QtGlobal>

namespace borvik {

// One of the host's service modules (see service_modules.h), loaded when its
// entry point is first asked for. It is never unloaded: the objects it makes
// live in the host until the process ends.
class ServiceModule {
public:
    ServiceModule(QString path, const char* symbol);

    // The entry point, or null when the file is missing, will not load or
    // lacks it (the reason is logged). Only the first call tries.
    QFunctionPointer entry();

    const QString& path() const { return m_path; }

private:
    QString m_path;
    const char* m_symbol;
    QFunctionPointer m_entry = nullptr;
    bool m_tried = false;
};

} // namespace borvik
