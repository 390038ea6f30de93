#pragma once

#include <QString>
#include <QStringList>

namespace borvik {

// The files the app keeps for itself: its ledger with SQLite's files beside
// it, and the folders it keeps its settings, window bounds, locks and
// temporary copies in. A file the app writes for the user (a backup, an
// export, a statement) must never land on one of them: a backup saved over
// the ledger replaces the shop's data with an encrypted archive.
struct OwnFiles {
    QStringList files;    // as the app names them; they need not exist yet
    QStringList folders;  // everything inside them counts

    // This run's own files: the ledger at `ledgerFile` (its -wal, -shm and
    // -journal too) and the app's data, config and autostart places.
    static OwnFiles ofApp(const QString& ledgerFile);
};

// Whether writing to `target` would write to one of `own`, compared by where
// the paths lead: a symbolic link (followed to its end, also when that end
// does not exist yet) or "." and ".." parts do not get around it. A target
// that does not exist yet is placed through its folder's real path.
bool isOwnFile(const QString& target, const OwnFiles& own);

}  // namespace borvik
