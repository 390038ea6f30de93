/*
 * Declares the tray service, which owns both its icon and its menu and passes clicks on as
 * signals.
 */
#pragma once

#include "platform/system_tray.h"

#include <QMenu>
#include <QSystemTrayIcon>

#include <memory>

namespace borvik {

class QtSystemTray final : public SystemTray {
    Q_OBJECT
public:
    QtSystemTray();
    ~QtSystemTray() override;

    bool isAvailable() const override;
    bool setIcon(const QString& filePath) override;
    void setToolTip(const QString& text) override;
    void setContextMenu(const QList<TrayMenuItem>& items) override;
    void popUpContextMenu() override;
    void remove() override;

private:
    // Members are destroyed in reverse order: the menu goes first, then the icon, already hidden
    // by the destructor.
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
};

} // namespace borvik
