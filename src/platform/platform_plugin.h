#pragma once

#include "platform/platform_export.h"

#include <QObject>

namespace borvik {

// Base of every platform service the host hands to the app library. Each
// interface also names its kind with a plain string (`kName`): the registry
// is keyed by those names, in the order the host registers them.
class BORVIK_PLATFORM_EXPORT PlatformPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlatformPlugin() override = default;

    // The registration name of the interface this object implements.
    virtual const char* kind() const = 0;
};

} // namespace borvik
