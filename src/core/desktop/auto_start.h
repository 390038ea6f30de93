#pragma once

#include <QString>

namespace borvik {

/**
 * Starting the app when the user signs in: an XDG autostart entry,
 * "borvik.desktop" in the user's autostart folder, whose Exec line runs the
 * executable. The entry's presence means autostart is on; it is never read back.
 *
 * @code
 * AutoStart autoStart(AutoStart::defaultEntryPath(), paths.executablePath);
 * bool ok = autoStart.enable();
 * @endcode
 */
class AutoStart {
public:
    AutoStart(QString entryPath, QString executablePath)
        : m_entryPath(std::move(entryPath)), m_executablePath(std::move(executablePath)) {}

    // $XDG_CONFIG_HOME/autostart/borvik.desktop (~/.config/autostart/... by default).
    static QString defaultEntryPath();

    // Each answers whether it succeeded; none throws.
    bool enable() const;
    bool disable() const;
    bool isEnabled() const;

    // The entry's text for this executable.
    static QString desktopEntry(const QString& executablePath);
    // The executable as the one argument of an Exec line: in double quotes with
    // '"', '`', '$' and '\' escaped, '%' doubled, then the value escapes of the
    // file format applied ('\' doubled, line breaks and tabs as \n, \r, \t).
    static QString execArgument(const QString& executablePath);

private:
    QString m_entryPath;
    QString m_executablePath;
};

}  // namespace borvik
