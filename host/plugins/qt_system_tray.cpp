/*
 * Drives a tray icon and a separate popup menu, and turns their Qt signals into the tray's own.
 * Activating the icon only reports a click; the menu appears when popUpContextMenu is called.
 * setIcon is what makes the icon visible, and remove hides it without dropping its image, tooltip
 * or menu entries.
 */
#include "plugins/qt_system_tray.h"

#include <QCursor>
#include <QImageReader>

namespace borvik {

QtSystemTray::QtSystemTray() : m_icon(std::make_unique<QSystemTrayIcon>()), m_menu(std::make_unique<QMenu>()) {
    // The menu is not handed to QSystemTrayIcon: the app decides when it
    // opens (on the right click it is told about), as on every platform.
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            Q_EMIT leftClicked();
        } else if (reason == QSystemTrayIcon::Context) {
            Q_EMIT rightClicked();
        }
    });
}

QtSystemTray::~QtSystemTray() {
    m_icon->hide();
}

bool QtSystemTray::isAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool QtSystemTray::setIcon(const QString& filePath) {
    QImageReader reader(filePath);
    // QIcon reports no error for an unreadable file, so the check comes first; on failure the
    // previous icon stays.
    if (!reader.canRead()) {
        return false;
    }
    m_icon->setIcon(QIcon(filePath));
    m_icon->show();
    return true;
}

void QtSystemTray::setToolTip(const QString& text) {
    m_icon->setToolTip(text);
}

void QtSystemTray::setContextMenu(const QList<TrayMenuItem>& items) {
    // Clearing deletes the actions the menu owns, and their connections with them, so replaced
    // items cannot report old keys.
    m_menu->clear();
    for (const TrayMenuItem& item : items) {
        if (item.separator) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(item.label);
        // The key is captured by copy because the click comes after `items` may be gone.
        connect(action, &QAction::triggered, this, [this, key = item.key] { Q_EMIT menuItemClicked(key); });
    }
}

void QtSystemTray::popUpContextMenu() {
    if (!m_menu->isEmpty()) {
        m_menu->popup(QCursor::pos());
    }
}

void QtSystemTray::remove() {
    m_menu->hide();
    m_icon->hide();
}

} // namespace borvik

#include "moc_qt_system_tray.cpp"
