#pragma once

#include "engine_project.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"

#include <QLibrary>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace borvik {

// The project's paths made absolute against `baseDir`, the folder of the
// executable unless a test gives another.
EnginePaths resolveEnginePaths(const EngineProject& project, const QString& baseDir);

// The engine the host window carries: it loads the app library, keeps the
// plug-in registry and hands the app its EngineContext. The library is never
// unloaded: objects and code of the app may outlive the controller until the
// process ends.
class EngineViewController final : public EngineContext {
public:
    // Loads the library and finds its entry point. nullptr with a message in
    // `error` when either fails.
    static std::unique_ptr<EngineViewController> create(const EngineProject& project, const QString& baseDir,
                                                        QString* error);
    ~EngineViewController() override;

    // Runs the entry point with the project's arguments. False with a message
    // in `error` when it reports failure, throws or gives no root view.
    bool run(QString* error);

    // Called whenever the app sets a root view (also during run()).
    void setViewAttacher(std::function<void(QWidget*)> attach) { m_attachView = std::move(attach); }
    // The widget the attacher puts the view in; the app builds its view there.
    void setViewParent(QWidget* parent) { m_viewParent = parent; }
    QWidget* view() const { return m_view; }

    // Runs `callback` once on the next turn of the event loop after the app's
    // start-up: the host shows its window then.
    void setNextFrameCallback(std::function<void()> callback);

    // What waitForFonts() waits on and answers; it runs at most once, and
    // not at all once cleared (pass an empty function).
    void setFontsWait(std::function<QStringList()> wait) { m_fontsWait = std::move(wait); }

    PluginRegistry& plugins() override { return m_registry; }
    const EnginePaths& paths() const override { return m_paths; }
    void setRootView(QWidget* view) override;
    QWidget* rootViewParent() const override { return m_viewParent; }
    void onFirstFrame(std::function<void()> callback) override;
    QStringList waitForFonts() override;

private:
    EngineViewController(EnginePaths paths, QList<QByteArray> arguments);
    void watchForFirstFrame();
    void runFirstFrameCallbacks();

    EnginePaths m_paths;
    QList<QByteArray> m_arguments;
    QLibrary m_library;
    BorvikAppMainFunction m_entryPoint = nullptr;
    PluginRegistry m_registry;
    QPointer<QWidget> m_view;
    std::function<void(QWidget*)> m_attachView;
    QPointer<QWidget> m_viewParent;
    std::function<QStringList()> m_fontsWait;
    QStringList m_registeredFonts;
    std::vector<std::function<void()>> m_firstFrameCallbacks;
    bool m_firstFrameDrawn = false;
    std::unique_ptr<QObject> m_frameWatcher;
    QObject m_context;  // scope of queued calls: none runs after the controller is gone
};

} // namespace borvik
