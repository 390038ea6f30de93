// Process start to first frame of the app, against a minimal Qt Widgets
// program shown the same way. Each iteration starts a fresh process of this
// same executable in one of two child modes and waits for the line it prints
// after its first paint; the app child starts on a generated ledger of
// realistic size (10 000 customers, 100 000 debts, 200 000 payments) in a
// home folder of its own, so no real file is touched.

#include "../tests/core/desktop/fake_platform.h"
#include "startup/app_startup.h"
#include "ledger_bench_support.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>

namespace {

using namespace borvik;

constexpr char kFirstFrame[] = "first-frame";

// Prints the marker after the first paint of the watched widget or of
// anything inside it (as the host counts the first frame: a view covered by
// opaque children gets no paint event of its own), then quits.
class FirstFrameProbe : public QObject {
public:
    void watch(QWidget* view) {
        m_view = view;
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done && watched->isWidgetType() &&
            (watched == m_view || m_view->isAncestorOf(static_cast<QWidget*>(watched)))) {
            m_done = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("%s\n", kFirstFrame);
                    std::fflush(stdout);
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_view = nullptr;
    bool m_done = false;
};

// The host's part, as the real host does it: a window whose content is the
// app's root view, shown with the app's first frame.
class BenchEngine : public testing::FakeEngineContext {
public:
    QWidget window;
    FirstFrameProbe probe;
    void setRootView(QWidget* view) override {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        probe.watch(view);
        window.resize(1280, 800);
        window.show();
    }
};

int runAppChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Borvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Borvik"));
    BenchEngine engine;
    if (startBorvik(&engine) != 0) {
        return 1;
    }
    return QApplication::exec();
}

int runMinimalChild(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    FirstFrameProbe probe;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Borvik"));
    layout->addWidget(label);
    probe.watch(label);
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}

// One home folder with the generated ledger as its Documents/borvik.sqlite.
struct BenchHome {
    QTemporaryDir dir;
    BenchHome() {
        bench::GeneratedLedger ledger;
        QDir().mkpath(dir.filePath(QStringLiteral("Documents")));
        QFile::copy(ledger.path, dir.filePath(QStringLiteral("Documents/borvik.sqlite")));
    }
    static BenchHome& instance() {
        static BenchHome home;
        return home;
    }
};

void startChild(benchmark::State& state, const char* mode) {
    const QString self = QCoreApplication::applicationFilePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = BenchHome::instance().dir.path();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    for (auto _ : state) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(self, {QString::fromLatin1(mode)});
        bool seen = false;
        while (!seen && child.waitForReadyRead(30000)) {
            seen = child.readAll().contains(kFirstFrame);
        }
        state.PauseTiming();
        child.kill();
        child.waitForFinished();
        state.ResumeTiming();
        if (!seen) {
            state.SkipWithError("the child showed no first frame");
            break;
        }
    }
}

void BM_StartupToFirstFrame(benchmark::State& state) { startChild(state, "--child-app"); }
void BM_StartupToFirstFrame_RawBaseline(benchmark::State& state) { startChild(state, "--child-minimal"); }

BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_StartupToFirstFrame_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--child-app") == 0) {
        return runAppChild(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "--child-minimal") == 0) {
        return runMinimalChild(argc, argv);
    }
    BenchHome::instance();  // the ledger is made before any timing starts
    return bench::runBenchmarks(argc, argv);
}
