#pragma once

#include "platform/platform_plugin.h"

#include <QList>
#include <QString>

#include <utility>

namespace borvik {

struct TrayMenuItem {
    QString key;     // reported by menuItemClicked
    QString label;
    bool separator = false;

    static TrayMenuItem item(QString key, QString label) { return {std::move(key), std::move(label), false}; }
    static TrayMenuItem separatorItem() { return {QString(), QString(), true}; }
};

// The notification-area icon. Nothing shows until setIcon() succeeded.
class BORVIK_PLATFORM_EXPORT SystemTray : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "system_tray";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // Whether the desktop has a notification area at all.
    virtual bool isAvailable() const = 0;
    // Shows the icon from an image file (.ico, .png); false when the file can't be read.
    virtual bool setIcon(const QString& filePath) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // Replaces the menu. It opens only through popUpContextMenu().
    virtual void setContextMenu(const QList<TrayMenuItem>& items) = 0;
    virtual void popUpContextMenu() = 0;
    // Takes the icon away; setIcon() brings it back.
    virtual void remove() = 0;

Q_SIGNALS:
    void leftClicked();
    void rightClicked();
    void menuItemClicked(const QString& key);
};

} // namespace borvik
