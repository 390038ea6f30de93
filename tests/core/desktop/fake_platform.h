/*
 * Stands in for the host with a window and a tray that exist as plain fields, so desktop code can
 * be tested without a windowing system. Calls from the app are recorded in those fields, and
 * helpers such as pressClose() and click() send the signals a user's action would cause.
 * FakeEngineContext creates both fakes, hands them to the plugin registry and keeps pointers
 * through which tests reach the same objects. First-frame callbacks are collected and not run,
 * which leaves their timing to the test.
 */
#pragma once

#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/system_tray.h"
#include "platform/window_manager.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace borvik::testing {

class FakeWindowManager : public WindowManager {
public:
    WindowOptions options;
    QRectF rect{100, 100, 1280, 800};
    bool visible = false;
    bool destroyed = false;
    bool preventClose = false;
    int focusCount = 0;

    void setOptions(const WindowOptions& o) override { options = o; }
    // Moves the window without sending moved(), as does setBounds(). A test that wants the signal
    // uses moveTo().
    void setPosition(const QPointF& topLeft) override { rect.moveTopLeft(topLeft); }
    void show() override { visible = true; }
    void focus() override { ++focusCount; }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    void destroy() override {
        visible = false;
        destroyed = true;
    }
    QRectF bounds() const override { return rect; }
    void setBounds(const QRectF& bounds) override { rect = bounds; }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    bool isPreventClose() const override { return preventClose; }

    // The user presses the close button.
    void pressClose() {
        // The signal goes out before the flag is read, so a handler can still hide the window,
        // change the flag or destroy the window itself. With the flag off the close then goes
        // through, as it would on a real window.
        Q_EMIT closeRequested();
        if (!preventClose) {
            destroy();
        }
    }
    void moveTo(const QPointF& topLeft) {
        rect.moveTopLeft(topLeft);
        Q_EMIT moved();
    }
};

class FakeSystemTray : public SystemTray {
public:
    bool available = true;
    bool iconShown = false;
    QString iconPath;
    QString toolTip;
    QList<TrayMenuItem> menu;
    int menuPopUps = 0;

    bool isAvailable() const override { return available; }
    bool setIcon(const QString& filePath) override {
        iconPath = filePath;
        // Takes the availability at the time of this call. Switching `available` off later leaves
        // iconShown as it was, which lets a test make the tray disappear after set-up.
        iconShown = available;
        return iconShown;
    }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setContextMenu(const QList<TrayMenuItem>& items) override { menu = items; }
    void popUpContextMenu() override { ++menuPopUps; }
    void remove() override { iconShown = false; }

    // Flattens the menu for comparison in one step: an item with key "show" and label "Show"
    // becomes "show:Show", a separator "--".
    QStringList menuLabels() const {
        QStringList labels;
        for (const auto& item : menu) {
            labels << (item.separator ? QStringLiteral("--") : item.key + QLatin1Char(':') + item.label);
        }
        return labels;
    }
    void click() { Q_EMIT leftClicked(); }
    void rightClick() { Q_EMIT rightClicked(); }
    // Sends the key as given, without checking that the menu holds it, so a misspelt key goes out
    // like a real one.
    void choose(const QString& key) { Q_EMIT menuItemClicked(key); }
};

// The host's side as the app sees it, with a fake window and tray.
class FakeEngineContext : public EngineContext {
public:
    FakeEngineContext() {
        auto window = std::make_unique<FakeWindowManager>();
        auto tray = std::make_unique<FakeSystemTray>();
        // Taken before the pointers are moved away below. Ownership passes to the registry, so
        // these are for access and must not be deleted.
        windowManager = window.get();
        systemTray = tray.get();
        m_registry.registrarFor(QString::fromLatin1(WindowManager::kName)).registerPlugin(std::move(window));
        m_registry.registrarFor(QString::fromLatin1(SystemTray::kName)).registerPlugin(std::move(tray));
        m_paths.executablePath = QStringLiteral("/opt/borvik/app");
        m_paths.dataDir = QStringLiteral("/opt/borvik/data");
        m_paths.assetsDir = QStringLiteral("/opt/borvik/data/assets");
    }
    PluginRegistry& plugins() override { return m_registry; }
    const EnginePaths& paths() const override { return m_paths; }
    void setRootView(QWidget* view) override {
        rootView = view;
        // Noted at hand-over because the view's parent can change afterwards. A null view is
        // accepted and gives a null parent.
        parentAtAdoption = view ? view->parentWidget() : nullptr;
    }
    QWidget* rootViewParent() const override { return viewParent; }
    // Stored in the order of registration; a test plays the first frame by calling the entries of
    // `firstFrame` itself.
    void onFirstFrame(std::function<void()> callback) override { firstFrame.push_back(std::move(callback)); }

    FakeWindowManager* windowManager;
    FakeSystemTray* systemTray;
    QWidget* rootView = nullptr;
    QWidget* viewParent = nullptr;        // what the host offers to build the root view in
    QWidget* parentAtAdoption = nullptr;  // the root view's parent when it was handed over
    std::vector<std::function<void()>> firstFrame;

private:
    PluginRegistry m_registry;
    EnginePaths m_paths;
};

}  // namespace borvik::testing
