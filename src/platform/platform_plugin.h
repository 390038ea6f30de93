#pragma once

#include <QObject>

namespace borvik {

// Base of every platform service the host hands to the app library.
//
// The host executable and data/app.so each carry their own copy of these
// interface classes, so neither RTTI nor qobject_cast can be trusted across
// the boundary. Every interface therefore names its kind with a plain string
// (`kName`) that the registry compares before it casts.
class PlatformPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PlatformPlugin() override = default;

    // The registration name of the interface this object implements.
    virtual const char* kind() const = 0;
};

} // namespace borvik
