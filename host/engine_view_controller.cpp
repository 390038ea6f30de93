/*
 * Loads the app's library, runs its entry point and reports the first frame of the view the app
 * supplies. create() must succeed before run() can be called, since it finds the entry point that
 * run() calls with the controller itself. The app answers through setRootView(), and a run without
 * a view counts as failed. A paint inside that view then posts one pass over the callbacks
 * gathered so far. Deferred work is tied to m_context, so it is dropped once that object is gone.
 */
#include "engine_view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace borvik {

namespace {

// An absolute path ignores the base folder. With the base "/opt/app", "data/../x.so" becomes
// "/opt/app/x.so".
QString resolve(const QString& baseDir, const QString& path) {
    return QDir::cleanPath(QDir(baseDir).absoluteFilePath(path));
}

// Tells its owner about the first paint of the view or of anything inside
// it. The view itself may never be painted: Qt leaves out every part of a
// widget that opaque children cover, so a view filled by an opaque page (or a
// cover) gets no paint event of its own.
class FirstPaintWatcher final : public QObject {
public:
    FirstPaintWatcher(QWidget* view, std::function<void()> painted) : m_view(view), m_painted(std::move(painted)) {
        // A filter on the application sees the events of widgets added to the view later too, with
        // no need to follow its children. The application object must already exist.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstPaintWatcher() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !m_painted || !m_view || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_view || m_view->isAncestorOf(widget)) {
            // Moved out before the call, so a paint arriving during the callback finds nothing to
            // run, and the callback stays alive even if it destroys this watcher.
            auto painted = std::move(m_painted);
            m_painted = nullptr;
            painted();
        }
        // The event is only observed; returning true would keep the widget from painting.
        return false;
    }

private:
    QPointer<QWidget> m_view;
    std::function<void()> m_painted;
};

} // namespace

EnginePaths resolveEnginePaths(const EngineProject& project, const QString& baseDir) {
    EnginePaths paths;
    paths.executablePath = QCoreApplication::applicationFilePath();
    paths.dataDir = resolve(baseDir, QStringLiteral("data"));
    paths.assetsDir = resolve(baseDir, project.assetsPath);
    paths.appLibraryPath = resolve(baseDir, project.appLibraryPath);
    return paths;
}

std::unique_ptr<EngineViewController> EngineViewController::create(const EngineProject& project,
                                                                   const QString& baseDir, QString* error) {
    const EnginePaths paths = resolveEnginePaths(project, baseDir);

    std::unique_ptr<EngineViewController> controller(new EngineViewController(paths, project.arguments));
    // Returning null from create() also destroys the half-made controller, so the message is all
    // the caller gets.
    auto fail = [&](const QString& message) {
        if (error) {
            *error = message;
        }
        return nullptr;
    };
    if (!QFileInfo(paths.appLibraryPath).isFile()) {
        return fail(QStringLiteral("the app library %1 does not exist").arg(paths.appLibraryPath));
    }
    controller->m_library.setFileName(paths.appLibraryPath);
    // Every symbol is bound now, so a library built against something missing
    // fails here instead of in the middle of the app.
    controller->m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!controller->m_library.load()) {
        return fail(QStringLiteral("the app library %1 can't be loaded: %2")
                        .arg(paths.appLibraryPath, controller->m_library.errorString()));
    }
    controller->m_entryPoint =
        reinterpret_cast<BorvikAppMainFunction>(controller->m_library.resolve(BORVIK_APP_MAIN_SYMBOL));
    if (!controller->m_entryPoint) {
        return fail(QStringLiteral("the app library %1 has no entry point %2")
                        .arg(paths.appLibraryPath, QStringLiteral(BORVIK_APP_MAIN_SYMBOL)));
    }
    return controller;
}

EngineViewController::EngineViewController(EnginePaths paths, QList<QByteArray> arguments)
    : m_paths(std::move(paths)), m_arguments(std::move(arguments)) {}

EngineViewController::~EngineViewController() {
    // The app's view goes before the plug-ins it may be listening to.
    m_frameWatcher.reset();
    // Deleting null does nothing, which covers a controller that never received a view.
    delete m_view.data();
}

bool EngineViewController::run(QString* error) {
    // The pointers borrow from m_arguments and the array lives only for this call. Two arguments
    // give a count of 2 and a null at argv[2], as in main(), but argv[0] is the first real
    // argument.
    std::vector<const char*> argv;
    argv.reserve(static_cast<std::size_t>(m_arguments.size()) + 1);
    for (const QByteArray& argument : m_arguments) {
        argv.push_back(argument.constData());
    }
    argv.push_back(nullptr);

    QString failure;
    try {
        const int result = m_entryPoint(this, static_cast<int>(m_arguments.size()), argv.data());
        if (result != 0) {
            failure = QStringLiteral("the app's entry point failed with code %1").arg(result);
        }
    } catch (const std::exception& exception) {
        failure = QStringLiteral("the app's entry point threw: %1").arg(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        failure = QStringLiteral("the app's entry point threw an unknown exception");
    }
    // Checked last, so an error code or exception from the entry point is reported in preference
    // to the missing view it may have caused.
    if (failure.isEmpty() && !m_view) {
        failure = QStringLiteral("the app gave no root view");
    }
    if (!failure.isEmpty()) {
        if (error) {
            *error = failure;
        }
        return false;
    }
    return true;
}

void EngineViewController::setRootView(QWidget* view) {
    if (!view || view == m_view) {
        return;
    }
    m_view = view;
    if (m_attachView) {
        m_attachView(view);
    }
    // A view that replaces another before the first frame gets a new watcher in place of the old;
    // after that frame nothing is watched.
    if (!m_firstFrameDrawn) {
        watchForFirstFrame();
    }
}

void EngineViewController::setNextFrameCallback(std::function<void()> callback) {
    QTimer::singleShot(0, &m_context, std::move(callback));
}

QStringList EngineViewController::waitForFonts() {
    // The wait is taken out of its member before it runs, so it runs once and later calls return
    // the stored list.
    if (auto wait = std::exchange(m_fontsWait, nullptr)) {
        m_registeredFonts = wait();
    }
    return m_registeredFonts;
}

void EngineViewController::onFirstFrame(std::function<void()> callback) {
    if (!callback) {
        return;
    }
    // A late callback still runs, but from the event loop, so the caller never has its callback
    // run inside this call.
    if (m_firstFrameDrawn) {
        QTimer::singleShot(0, &m_context, std::move(callback));
        return;
    }
    m_firstFrameCallbacks.push_back(std::move(callback));
}

void EngineViewController::watchForFirstFrame() {
    m_frameWatcher = std::make_unique<FirstPaintWatcher>(m_view, [this] {
        // Leave the paint event before the app's callbacks run.
        QTimer::singleShot(0, &m_context, [this] { runFirstFrameCallbacks(); });
    });
}

void EngineViewController::runFirstFrameCallbacks() {
    // Two passes can be queued when the view is replaced between a paint and its timer; the second
    // stops here.
    if (m_firstFrameDrawn) {
        return;
    }
    m_firstFrameDrawn = true;
    m_frameWatcher.reset();
    // With the flag set and the list emptied first, a callback that registers another has it
    // posted instead of changing the list being walked.
    auto callbacks = std::move(m_firstFrameCallbacks);
    m_firstFrameCallbacks.clear();
    for (auto& callback : callbacks) {
        // Caught one by one, so a callback that throws neither stops the rest nor lets its
        // exception into the event loop.
        try {
            callback();
        } catch (const std::exception& exception) {
            qWarning("first-frame callback failed: %s", exception.what());
        } catch (...) {
            qWarning("first-frame callback failed");
        }
    }
}

} // namespace borvik
