#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace borvik {

// One running copy of the program per user. The first copy holds a lock
// file in the user's data folder of the app for as long as it runs, and
// listens on a local socket of the user's; a copy started after it finds
// the lock held, asks the first through the socket to bring its window up,
// and ends. A copy that died leaves a lock file whose process is gone, which
// the next start takes over.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,            // this copy runs; the lock is held
        runningElsewhere, // another copy runs: ask it to come up, then end
        unavailable,      // no lock can be kept here: run without one
    };

    // The lock file and socket of the program's user.
    static QString defaultLockFile();
    static QString defaultServerName();

    SingleInstance(QString lockFile, QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Whether the copy holding the lock heard the request within `waitMs`
    // (it may be starting and not listening yet).
    bool askRunningToShow(int waitMs) const;
    // Stops answering later starts and gives the held lock (null when none
    // is held) to the caller, to keep past the application: the ledger
    // closes only as the application ends, and a start meanwhile must find
    // it held.
    std::unique_ptr<QLockFile> handOverLock();

Q_SIGNALS:
    // A later copy asked this one to bring its window up.
    void showRequested();

private:
    void listen();

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace borvik
