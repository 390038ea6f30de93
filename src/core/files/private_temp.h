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
// sample import file, a backup and its working copies) are written here
// before they are handed on: the folder "tmp" in the user's own data folder
// of the app, readable by its user only (mode 0700). Nobody else can plant or
// read a file under a name we are about to use. The app empties it at start
// (one copy runs per user), so what a killed run left behind does not stay.
// Without a data folder it is a folder of this process alone, made by
// mkdtemp and removed when the process ends.
class PrivateTempFolder {
public:
    // The folder's path; created on first use. Throws TempFileError when the
    // system's temporary folder cannot hold it.
    static QString path();

    // Removes everything in the folder; the number of entries removed. For
    // the app's start, while no other part of it uses the folder.
    static int emptyAtStart();

    // A new file under that name, in a folder of its own inside the folder
    // (made for this one call), created exclusively: two exports, two
    // statements of one day, or an export and the cleanup of another never
    // meet, and the file keeps the readable name that a save dialog or a
    // share target shows. Returns the file's path.
    static QString create(const QString& fileName);
    // The same, filled with `bytes` and flushed.
    static QString write(const QString& fileName, const QByteArray& bytes);
    // Removes a file that create() or write() made, and its folder.
    static void discard(const QString& path);
};

}  // namespace borvik
