#include "core/files/private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace borvik {

namespace {

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The user's own folder of the app: in their home, so nobody else can make
// or replace it, and the same in every run, so that what a killed run left
// is found and removed by the next start.
QString fixedFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("tmp"));
}

// The folder's path; throws when it cannot be made.
QString folderPath() {
    static std::unique_ptr<QTemporaryDir> fallback;
    static std::mutex guard;
    const std::lock_guard lock(guard);
    const QString fixed = fixedFolder();
    if (!fixed.isEmpty()) {
        // Made again when it is gone: the user may clear the folder while the
        // app runs.
        const QFileInfo info(fixed);
        if (info.isSymLink() || (info.exists() && !info.isDir())) {
            throw TempFileError("not a private folder: " + fixed.toStdString());
        }
        if (!QDir().mkpath(fixed) || !QFile::setPermissions(fixed, kOwnerOnly)) {
            throw TempFileError("no private temporary folder: cannot make " + fixed.toStdString());
        }
        return fixed;
    }
    // No home folder to keep it in: one of this run's own, removed at its end.
    if (!fallback || !fallback->isValid() || !QFileInfo::exists(fallback->path())) {
        fallback = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/borvik-XXXXXX"));
    }
    if (!fallback->isValid()) throw TempFileError("no private temporary folder: " + fallback->errorString().toStdString());
    return fallback->path();
}

QString checkedName(const QString& fileName) {
    // Only a plain name: no folder parts that could leave the folder.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"."
        || fileName == u"..") {
        throw TempFileError("not a plain file name: " + fileName.toStdString());
    }
    return fileName;
}

}  // namespace

QString PrivateTempFolder::path() {
    return folderPath();
}

int PrivateTempFolder::emptyAtStart() {
    QDir folder(path());
    int removed = 0;
    const auto entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // A link is removed as a link, never followed.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                              : QFile::remove(entry.filePath());
        if (gone) ++removed;
    }
    return removed;
}

QString PrivateTempFolder::create(const QString& fileName) {
    const QString name = checkedName(fileName);
    // mkdtemp: a new folder under a name nobody had, mode 0700.
    QTemporaryDir own(QDir(path()).filePath(QStringLiteral("op-XXXXXX")));
    if (!own.isValid()) {
        throw TempFileError("could not make a folder for " + name.toStdString() + ": "
                            + own.errorString().toStdString());
    }
    own.setAutoRemove(false);
    const QString target = QDir(own.path()).filePath(name);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        QDir(own.path()).removeRecursively();
        throw TempFileError("could not create " + target.toStdString() + ": " + file.errorString().toStdString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

void PrivateTempFolder::discard(const QString& filePath) {
    if (filePath.isEmpty()) return;
    QFile::remove(filePath);
    const QFileInfo folder(QFileInfo(filePath).absolutePath());
    // Only a folder create() made, directly inside ours, and only when empty.
    if (folder.fileName().startsWith(QStringLiteral("op-")) && !folder.isSymLink()
        && QFileInfo(folder.absolutePath()).canonicalFilePath() == QFileInfo(path()).canonicalFilePath()) {
        QDir().rmdir(folder.absoluteFilePath());
    }
}

QString PrivateTempFolder::write(const QString& fileName, const QByteArray& bytes) {
    const QString target = create(fileName);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::ExistingOnly) || file.write(bytes) != bytes.size()
        || !file.flush()) {
        throw TempFileError("could not write " + target.toStdString() + ": " + file.errorString().toStdString());
    }
    return target;
}

}  // namespace borvik
