#include "core/files/private_temp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace borvik {

namespace {

// The folder's path; throws when it cannot be made.
QString folderPath() {
    static std::unique_ptr<QTemporaryDir> dir;
    static std::mutex guard;
    const std::lock_guard lock(guard);
    // Made again when it is gone: the system's cleaner empties /tmp of
    // what has not been touched for days, and the app may run that long.
    if (!dir || !dir->isValid() || !QFileInfo::exists(dir->path())) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/borvik-XXXXXX"));
    }
    if (!dir->isValid()) throw TempFileError("no private temporary folder: " + dir->errorString().toStdString());
    return dir->path();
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

QString PrivateTempFolder::create(const QString& fileName) {
    const QString target = QDir(path()).filePath(checkedName(fileName));
    QFile::remove(target);
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw TempFileError("could not create " + target.toStdString() + ": " + file.errorString().toStdString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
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
