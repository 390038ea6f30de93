#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace borvik {

class TempFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files the app makes for the user (the ledger export, the statement, the
// sample import file) are written here before they are handed on: a folder
// of this process alone, readable by its user only (created by mkdtemp,
// mode 0700), removed when the process ends. Nobody else can plant or read a
// file under a name we are about to use.
class PrivateTempFolder {
public:
    // The folder's path; created on first use. Throws TempFileError when the
    // system's temporary folder cannot hold it.
    static QString path();

    // A new file under that name in the folder, created exclusively (never
    // following or reusing what is there): an older file of the same name
    // is removed first. Returns the file's path.
    static QString create(const QString& fileName);
    // The same, filled with `bytes` and flushed.
    static QString write(const QString& fileName, const QByteArray& bytes);
};

}  // namespace borvik
