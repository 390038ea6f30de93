#pragma once

#include "core/state/provider.h"

#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QTimer;

namespace borvik {

class EndHolds;
class EndWaitCover;
class SystemTray;
class WindowManager;
enum class L10nKind;

// Whether the close button should hide the window to the tray. Built as
// "no" here (closing then really closes: never an invisible program);
// start-up binds it to the close-to-tray preference.
extern const Provider<bool> desktopCloseToTrayProvider;

struct DesktopShellOptions {
    QString boundsFilePath;  // "window.json"; empty: WindowBounds::defaultFilePath()
    QString trayIconPath;    // empty: assets/icons/tray_icon.ico of the engine
    int saveDelayMs = 600;
};

/**
 * The gate that ties the app to its desktop window: it shows its child
 * unchanged and reacts to window and tray events. Moves and resizes save the
 * bounds 600 ms after the last one; the close button hides the window to the
 * tray when the close-to-tray preference is on and a tray icon is actually
 * shown, and otherwise lets the window close (the process then ends); the tray
 * icon brings the window back, and its menu offers "show" and "exit". While
 * work the end must finish is under way (EndHolds), closing or "exit" keeps
 * the window, says what it finishes, and closes it once that is done.
 */
class DesktopShell : public QWidget {
    Q_OBJECT
public:
    DesktopShell(ProviderContainer& container, QWidget* child, DesktopShellOptions options = {},
                 QWidget* parent = nullptr);
    ~DesktopShell() override;

    // Whether a bounds save is waiting for its delay; flushPendingSave() runs it now.
    bool hasPendingSave() const;
    void flushPendingSave();
    bool trayShown() const { return m_trayShown; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onMovedOrResized();
    void onCloseRequested();
    void onTrayLeftClicked();
    void onTrayRightClicked();
    void onTrayMenuItem(const QString& key);

    void setUpTrayIfLanguageChanged();
    void applyCloseInterception();
    // Ends now, or once the work the end must finish is done.
    void endWhenFree();
    void onEndHoldsChanged();
    bool closeToTray() const;
    void saveBounds();
    void showAndFocus();

    ProviderContainer& m_container;
    DesktopShellOptions m_options;
    QPointer<WindowManager> m_window;
    QPointer<SystemTray> m_tray;
    std::optional<L10nKind> m_trayLanguage;
    bool m_trayShown = false;
    QTimer* m_saveTimer;
    std::shared_ptr<EndHolds> m_endHolds;
    EndWaitCover* m_endNotice = nullptr;  // what the window finishes before it closes
};

}  // namespace borvik
