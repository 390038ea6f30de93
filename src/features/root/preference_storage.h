#pragma once

#include "core/state/provider.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace borvik {

// Where preferences are kept: text values by key in the settings store of the
// current database. Looked up at the moment of each read and write, so after a
// backup restore the next write goes to the new database.
class PreferenceStorage {
public:
    virtual ~PreferenceStorage() = default;
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    virtual QFuture<void> write(const QString& key, const QString& value) = 0;
};

// The settings store of the current database, as preference storage.
extern const Provider<PreferenceStorage> preferenceStorageProvider;

}  // namespace borvik
