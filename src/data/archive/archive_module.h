#pragma once

#include "data/archive/archive_library.h"

#include <QString>

#include <memory>
#include <mutex>
#include <stdexcept>


namespace borvik {

// The ZIP and crypto routines cannot be used here: the module is missing,
// will not load or lacks its entry point. The message names the file.
class ArchiveUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The routines of the module at `path`, loaded the first time they are asked
// for (from any thread), so a start that never makes a backup, reads a
// workbook or checks a PIN never maps libzip or libcrypto.
class ArchiveModule {
public:
    explicit ArchiveModule(QString path);
    // Routines linked into the program itself (the fuzz target).
    explicit ArchiveModule(const ArchiveLibrary& linked);
    ~ArchiveModule();

    // Throws ArchiveUnavailable, with the same reason on every call, when
    // the module cannot be used.
    const ArchiveLibrary& library() const;

private:
    void load() const;

    QString m_path;
    mutable std::once_flag m_loaded;
    mutable const ArchiveLibrary* m_library = nullptr;
    mutable QString m_failure;
};

// The routines every user in this layer goes through: by default
// archive.so beside the library or program that holds this code, which in
// the app is data/app.so.
//
// @code
// const QByteArray key = archiveLibrary().pbkdf2(KeyDigest::sha256, pin, salt, 20000, 32);
// @endcode
const ArchiveLibrary& archiveLibrary();

// Replaces where archiveLibrary() comes from; for programs that do not sit
// beside the module (tests, benchmarks).
void useArchiveModule(std::shared_ptr<ArchiveModule> module);

}  // namespace borvik
