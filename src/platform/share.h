#pragma once

#include "platform/platform_plugin.h"

#include <QString>
#include <QStringList>

namespace borvik {

// The operating system's share sheet for files the app made (exports, backups).
class BORVIK_PLATFORM_EXPORT Share : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "share";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // Hands the files over; false when the platform could not take them
    // (missing file, nothing to share with). The user's choice in the sheet
    // is not reported.
    virtual bool shareFiles(const QStringList& paths, const QString& mimeType, const QString& text) = 0;
};

} // namespace borvik
