/*
 * Switches starting at sign-in on and off by writing or deleting one desktop entry file. The text
 * is built from the executable's path, which passes through two layers of escaping, and is written
 * through QSaveFile so that a failed write leaves an earlier entry untouched. An empty entry path
 * makes all three operations answer false.
 */
#include "core/desktop/auto_start.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace borvik {

QString AutoStart::defaultEntryPath() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString() : config + QStringLiteral("/autostart/borvik.desktop");
}

// The two passes must stay in this order, since a reader undoes them in reverse. For /opt/a$b the
// first gives "/opt/a\$b" and the second "/opt/a\\$b"; a single backslash in the path ends up as
// four.
QString AutoStart::execArgument(const QString& executablePath) {
    // Quoting rules of the Exec key first...
    QString quoted;
    quoted.reserve(executablePath.size() + 8);
    quoted += QLatin1Char('"');
    for (const QChar c : executablePath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            quoted += QLatin1Char('%');  // a lone % would start a field code
        }
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // ...then the escapes every string value of the file gets, which readers undo first.
    QString value;
    value.reserve(quoted.size() + 8);
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\')) {
            value += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\n')) {
            value += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\r')) {
            value += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\t')) {
            value += QStringLiteral("\\t");
        } else {
            value += c;
        }
    }
    return value;
}

QString AutoStart::desktopEntry(const QString& executablePath) {
    return QStringLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Borvik\n"
               "Exec=%1\n"
               "Terminal=false\n"
               "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executablePath));
}

bool AutoStart::enable() const {
    if (m_entryPath.isEmpty() || m_executablePath.isEmpty()) {
        return false;
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(m_entryPath).absolutePath())) {
        return false;
    }
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray text = desktopEntry(m_executablePath).toUtf8();
    // After a short write commit is not reached, and QSaveFile then discards its temporary file.
    return file.write(text) == text.size() && file.commit();
}

bool AutoStart::disable() const {
    if (m_entryPath.isEmpty()) {
        return false;
    }
    QFile file(m_entryPath);
    // An entry that is already gone counts as success, so disabling twice is fine.
    return !file.exists() || file.remove();
}

bool AutoStart::isEnabled() const { return !m_entryPath.isEmpty() && QFileInfo::exists(m_entryPath); }

}  // namespace borvik
