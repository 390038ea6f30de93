// Process start to first frame of the app, against a minimal Qt Widgets
// program shown the same way. Each iteration starts a fresh child process and
// waits for the line it prints after its first paint. The app's child is the
// host's window and engine loading data/app.so, as the installed program
// starts; the baseline's child links Qt Widgets alone. The app starts on a
// generated ledger of realistic size (10 000 customers, 100 000 debts,
// 200 000 payments) in a home folder of its own, so no real file is touched.

#include "ledger_bench_support.h"
#include "startup/first_frame_probe.h"

#include <QDir>
#include <QProcess>

namespace {

using namespace borvik;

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

void startChild(benchmark::State& state, const char* program) {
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
        child.start(QString::fromLocal8Bit(program), {});
        bool seen = false;
        while (!seen && child.waitForReadyRead(30000)) {
            seen = child.readAll().contains(bench::kFirstFrame);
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

void BM_StartupToFirstFrame(benchmark::State& state) { startChild(state, BORVIK_STARTUP_HOST_CHILD); }
void BM_StartupToFirstFrame_RawBaseline(benchmark::State& state) { startChild(state, BORVIK_STARTUP_MINIMAL_CHILD); }

BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);
BENCHMARK(BM_StartupToFirstFrame_RawBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace

int main(int argc, char** argv) {
    BenchHome::instance();  // the ledger is made before any timing starts
    return bench::runBenchmarks(argc, argv);
}
