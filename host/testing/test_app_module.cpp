// A stand-in for data/app.so in the host's tests. What it does is chosen by
// the environment variable BORVIK_TEST_APP, so the arguments stay exactly
// what the test passed:
//   (unset)         root view, built where the host offers, carrying what it
//                   was given (see below)
//   print-and-quit  prints each argument as "arg:<text>" on stdout, then closes
//                   the window through the window manager after the first frame
//   place           moves the window to (300, 200) and shows it in its
//                   first-frame work, as the app does with saved bounds
//   covered         the root view is filled by an opaque child and the window
//                   is shown at once through the window manager, so Qt never
//                   sends the root view a paint event of its own
//   tray            hides the window half a second after the first frame, as
//                   the tray does, prints "hidden", then prints "shown again"
//                   and closes when something shows it again
//   slow-end        as print-and-quit, and the application's end (where the
//                   app closes its ledger) prints "ending", then waits until
//                   the file named by BORVIK_TEST_APP_GO_ON exists
//   fail            returns 3
//   throw           throws
//   no-view         returns 0 without a root view
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/window_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontDatabase>
#include <QThread>
#include <QEvent>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

namespace {

// Says when the hidden window is shown again, then closes it.
class ShownAgain final : public QObject {
public:
    ShownAgain(borvik::WindowManager* windows, QObject* parent) : QObject(parent), m_windows(windows) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && !m_seen) {
            m_seen = true;
            std::printf("shown again\n");
            std::fflush(stdout);
            QTimer::singleShot(0, this, [this] { m_windows->destroy(); });
        }
        return false;
    }

private:
    borvik::WindowManager* m_windows;
    bool m_seen = false;
};

// Stands for the ledger's closing among the application's post routines.
void slowEndOfTestApp() {
    std::printf("ending\n");
    std::fflush(stdout);
    const QString goOn = QString::fromLocal8Bit(qgetenv("BORVIK_TEST_APP_GO_ON"));
    const QDeadlineTimer bound(60000);
    while (!QFile::exists(goOn) && !bound.hasExpired()) QThread::msleep(20);
}

}  // namespace

extern "C" BORVIK_APP_EXPORT int borvik_app_main(borvik::EngineContext* ctx, int argc, const char* const* argv) {
    const QByteArray mode = qgetenv("BORVIK_TEST_APP");
    if (mode == "fail") {
        return 3;
    }
    if (mode == "throw") {
        throw std::runtime_error("start-up exploded");
    }
    if (mode == "no-view") {
        return 0;
    }

    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromUtf8(argv[i]));
    }
    // As the app does before its first text: the host may still be filling
    // the font database when the entry point runs.
    const QStringList registeredFonts = ctx->waitForFonts();
    const qsizetype fontFamilies = QFontDatabase::families().size();
    auto* root = new QWidget(ctx->rootViewParent());
    root->setProperty("fontFamilies", fontFamilies);
    root->setProperty("registeredFonts", registeredFonts);
    root->setObjectName(QStringLiteral("testAppRoot"));
    root->setProperty("builtIn", QVariant::fromValue<QObject*>(root->parentWidget()));
    root->setProperty("arguments", arguments);
    root->setProperty("plugins", ctx->plugins().names());
    root->setProperty("assetsDir", ctx->paths().assetsDir);
    root->setProperty("closeRequests", 0);
    if (mode == "covered") {
        // Paints every pixel of the root view, as a page or the lock gate's cover does.
        auto* cover = new QWidget(root);
        cover->setObjectName(QStringLiteral("testAppCover"));
        cover->setAttribute(Qt::WA_OpaquePaintEvent);
        cover->resize(4000, 4000);
    }
    ctx->setRootView(root);

    auto* windows = ctx->plugins().get<borvik::WindowManager>();
    if (windows) {
        windows->setOptions({QStringLiteral("Borvik test"), std::nullopt, std::nullopt, false});
        QObject::connect(windows, &borvik::WindowManager::closeRequested, root,
                         [root] { root->setProperty("closeRequests", root->property("closeRequests").toInt() + 1); });
    }
    ctx->onFirstFrame([ctx, root] {
        ctx->waitForFonts();  // long after the host's font thread has ended
        root->setProperty("firstFrameSeen", true);
    });

    if (mode == "covered" && windows) {
        windows->show();
    }

    if (mode == "place" && windows) {
        ctx->onFirstFrame([windows] {
            windows->setPosition(QPointF(300, 200));
            windows->show();
        });
    }

    if (mode == "tray" && windows) {
        ctx->onFirstFrame([windows, root] {
            QTimer::singleShot(500, root, [windows, root] {
                windows->hide();
                auto* watch = new ShownAgain(windows, root);
                root->window()->installEventFilter(watch);
                std::printf("hidden\n");
                std::fflush(stdout);
            });
        });
    }

    if (mode == "slow-end") qAddPostRoutine(&slowEndOfTestApp);
    if (mode == "print-and-quit" || mode == "slow-end") {
        for (const QString& argument : arguments) {
            std::printf("arg:%s\n", argument.toUtf8().constData());
        }
        std::fflush(stdout);
        if (windows) {
            ctx->onFirstFrame([windows] { windows->destroy(); });
        }
    }
    return 0;
}
