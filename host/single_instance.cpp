#include "single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace borvik {

namespace {

constexpr char kShow[] = "show\n";

QString appDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

} // namespace

QString SingleInstance::defaultLockFile() {
    const QString folder = appDataFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("instance.lock"));
}

QString SingleInstance::defaultServerName() {
    // Named after the user's folder, so that two users of one computer never
    // meet; in the user's private runtime folder where there is one (only
    // they can reach it), else in the system's temporary folder.
    const QByteArray user = QCryptographicHash::hash(appDataFolder().toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QStringLiteral("borvik-") + QString::fromLatin1(user);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // A socket's path is at most 107 bytes long.
    if (!runtime.isEmpty() && QDir(runtime).filePath(name).toUtf8().size() < 100) {
        return QDir(runtime).filePath(name);
    }
    return name;
}

SingleInstance::SingleInstance(QString lockFile, QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)), m_lock(std::make_unique<QLockFile>(lockFile)) {
    // Held for the whole run: never taken for stale while its process lives.
    m_lock->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lock && m_lock->isLocked()) m_lock->unlock();
}

std::unique_ptr<QLockFile> SingleInstance::handOverLock() {
    if (m_server) m_server->close();
    if (!m_lock || !m_lock->isLocked()) return nullptr;
    return std::move(m_lock);
}

SingleInstance::Claim SingleInstance::claim() {
    const QString folder = QFileInfo(m_lock->fileName()).absolutePath();
    if (m_lock->fileName().isEmpty() || !QDir().mkpath(folder)) return Claim::unavailable;
    if (m_lock->tryLock(0)) {
        listen();
        return Claim::first;
    }
    // A lock whose process is gone is removed by tryLock itself; what stays
    // is another copy's, or a folder we cannot write.
    return m_lock->error() == QLockFile::LockFailedError ? Claim::runningElsewhere : Claim::unavailable;
}

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock: a socket file that is there is a dead copy's.
    QLocalServer::removeServer(m_serverName);
    if (!m_server->listen(m_serverName)) {
        qWarning("Borvik: a later start cannot bring this window up: %s", qUtf8Printable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Anything else on the socket is not ours to act on.
                if (socket->readAll().startsWith(QByteArray(kShow).trimmed())) Q_EMIT showRequested();
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::askRunningToShow(int waitMs) const {
    const QDeadlineTimer deadline(waitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(int(qMax<qint64>(1, qMin<qint64>(500, deadline.remainingTime()))))) {
            socket.write(kShow);
            const bool sent = socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
            socket.waitForDisconnected(int(qMax<qint64>(1, qMin<qint64>(1000, deadline.remainingTime()))));
            return sent;
        }
        // The first copy may still be starting.
        QThread::msleep(50);
    }
    return false;
}

} // namespace borvik
