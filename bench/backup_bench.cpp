// Backup and restore of a ledger of about 100 MB, beside 7-Zip doing the same
// AES-256 ZIP work on the same file in the same run.

#include <benchmark/benchmark.h>

#include "data/backup/backup_archive.h"
#include "data/backup/backup_service.h"
#include "data/local/app_database.h"
#include "data/local/connection.h"
#include "data/local/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

namespace borvik::bench {
namespace {

// Benchmarks share one generated ledger, which the first benchmark to ask for it builds and the
// later ones reuse. From it come a compacted copy and an encrypted archive held in memory, and
// each benchmark takes the form it needs: the app's connection opens the source, the archive
// writers take the copy, and the readers take the archive. They ask for the ledger before their
// timed loop, so generating it is not measured. The benchmarks that run 7-Zip first check that it
// is installed and end early if it is not.
constexpr qint64 kTargetBytes = 100ll << 20;
const QString kPassword = QStringLiteral("bench-password");
const QString kShop = QStringLiteral("shop-1");

// Words of a shop's ledger: names, goods, notes. Text repeats the way a real
// ledger's does, so compression has the usual few-fold effect.
const char* const kWords[] = {"Ali",   "Vali",  "Soli",  "un",     "shakar", "yog'", "guruch", "choy",
                              "non",   "sovun", "qarz",  "to'lov", "bozor",  "kilo", "qop",    "quti",
                              "naqd",  "karta", "Toshkent", "Chilonzor", "mahalla", "dokon", "aka", "opa"};

// QTemporaryDir deletes its folder when destroyed, so both paths are good only while this object
// lives. The archive is kept as bytes in memory and does not depend on the folder.
struct Ledger {
    QTemporaryDir dir;
    QString source;  // the generated ledger, never changed after set-up
    QString copy;    // a compacted copy, what a backup carries
    QByteArray backup;
};

QString words(std::mt19937& random, int count) {
    // The distribution includes both ends, hence the minus one: with 24 words it picks 0 to 23.
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    QString text;
    for (int i = 0; i < count; ++i) {
        if (i) text += QLatin1Char(' ');
        text += QLatin1String(kWords[pick(random)]);
    }
    return text;
}

// Starts from 36 hyphens and overwrites all but positions 8, 13, 18 and 23, which leaves groups of
// 8-4-4-4-12 hex digits. No version or variant bits are set, so the result has only the look of a
// UUID.
QString uuidLike(std::mt19937& random) {
    static const char hex[] = "0123456789abcdef";
    QString id(36, QLatin1Char('-'));
    for (int i = 0; i < 36; ++i) {
        if (i != 8 && i != 13 && i != 18 && i != 23) id[i] = QLatin1Char(hex[random() % 16]);
    }
    return id;
}

// Customers and debts with goods lines until the file passes 100 MB.
Ledger& ledger() {
    // A function-local static runs the lambda once, on the first call; later calls return the same
    // object.
    static Ledger* made = [] {
        auto* l = new Ledger;
        l->source = l->dir.filePath(QStringLiteral("ledger.sqlite"));
        auto c = Connection::open(l->source);
        openSchema(*c);
        // The fixed seed gives the same rows on every run with the same standard library, so
        // results can be compared between runs.
        std::mt19937 random(7);
        std::vector<QString> customers;
        // The size is looked at only between batches, so the finished file can pass the target by
        // up to a batch.
        while (QFileInfo(l->source).size() < kTargetBytes) {
            // One transaction holds 2000 customers with ten debts each and one goods line per
            // debt, 42,000 rows in all. Committing each insert by itself would make the set-up far
            // slower.
            Transaction tx(*c);
            for (int i = 0; i < 2000; ++i) {
                const QString customer = uuidLike(random);
                customers.push_back(customer);
                // Parameter ?3 is used twice, so a row's creation and update times are equal.
                c->execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, "
                                          "phone, note) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)"),
                           {SqlValue(customer), SqlValue(kShop), SqlValue(qint64(1700000000 + i)),
                            SqlValue(words(random, 2)), SqlValue(QStringLiteral("+99890%1").arg(random() % 10000000)),
                            SqlValue(words(random, 6))});
                for (int d = 0; d < 10; ++d) {
                    const QString debt = uuidLike(random);
                    // Amounts are multiples of 100, from 0 to 499,999,900. The cast comes before
                    // the multiplication so that it is done in 64 bits.
                    const qint64 amount = qint64(random() % 5000000) * 100;
                    // Amount and remaining share ?6, so every debt is wholly unpaid. The debt
                    // number is d + 1, which runs from 1 to 10 and starts again for each customer.
                    c->execute(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, "
                                              "number, amount, remaining, description, debt_date, created_by) "
                                              "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?6, ?7, '2024-03-15', 'user-1')"),
                               {SqlValue(debt), SqlValue(kShop), SqlValue(qint64(1700000000 + d)), SqlValue(customer),
                                SqlValue(qint64(d + 1)), SqlValue(amount), SqlValue(words(random, 8))});
                    c->execute(QStringLiteral("INSERT INTO debt_items (id, shop_id, created_at, updated_at, debt_id, "
                                              "name, qty_milli, unit, price, total) "
                                              "VALUES (?1, ?2, ?3, ?3, ?4, ?5, 2000, 'kg', ?6, ?6)"),
                               {SqlValue(uuidLike(random)), SqlValue(kShop), SqlValue(qint64(1700000000)),
                                SqlValue(debt), SqlValue(words(random, 2)), SqlValue(amount)});
                }
            }
            tx.commit();
        }
        // The writing connection goes before another one opens the file to copy it.
        c.reset();
        l->copy = l->dir.filePath(QStringLiteral("copy.sqlite"));
        {
            auto source = Connection::open(l->source);
            // VACUUM INTO writes a fresh file without free pages and leaves the source as it is.
            // It refuses a target that already has content; this path is new in the temporary
            // folder.
            source->execute(QStringLiteral("VACUUM INTO ?1"), {SqlValue(l->copy)});
        }
        QFile copy(l->copy);
        copy.open(QIODevice::ReadOnly);
        // BM_RestoreInto must use the same password and shop id as given here, since it restores
        // this very archive.
        l->backup = backup::writeEncryptedArchive(
            {{QStringLiteral("meta.json"), BackupService::manifest(QStringLiteral("1.4.1+8"), kShop, 0)},
             {QStringLiteral("qemdo.sqlite"), copy.readAll()}},
            kPassword.toUtf8());
        return l;
    }();
    return *made;
}

// Both counters divide by 1,048,576. They always describe the generated source and the archive
// made at set-up, so beside a 7-Zip run backup_MB is not the size of 7-Zip's own output.
void sizes(benchmark::State& state) {
    state.counters["ledger_MB"] = double(QFileInfo(ledger().source).size()) / (1 << 20);
    state.counters["backup_MB"] = double(ledger().backup.size()) / (1 << 20);
}

// Blocks without a time limit, as -1 turns off the default 30 seconds, which a large archive could
// exceed. A crash is returned as -1, so callers need only compare with 0.
int sevenZip(const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("7z"), arguments);
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// On false the benchmark is already marked as skipped, and the caller must return before its loop.
// Callers ask this before ledger(), so a missing 7z does not cost the set-up.
bool haveSevenZip(benchmark::State& state) {
    if (!QStandardPaths::findExecutable(QStringLiteral("7z")).isEmpty()) return true;
    state.SkipWithError("7z is not installed (package p7zip-full)");
    return false;
}

// The whole backup: VACUUM INTO through the app's connection, manifest,
// both entries encrypted, the copy removed.
void BM_Export(benchmark::State& state) {
    Ledger& l = ledger();
    AppDatabase db(openDatabaseAt(l.source, appConnectionOptions()));
    const QString temp = l.dir.filePath(QStringLiteral("export"));
    QDir().mkpath(temp);
    for (auto _ : state) {
        // The export is asynchronous; waiting on the future inside the loop is what brings the
        // whole job into the measured time.
        QFuture<QByteArray> future = BackupService().exportArchive(QStringLiteral("1.4.1+8"), db, kPassword, kShop, temp);
        future.waitForFinished();
        benchmark::DoNotOptimize(future.result().size());
    }
    db.close().waitForFinished();
    sizes(state);
}

// How long a screen's read waits while a backup is being made: the read is
// issued just after the backup starts. The backup's copy is made beside the
// worker (/0) or, as it was before, as a job of the worker's own (/1).
void BM_ReadDuringBackup(benchmark::State& state) {
    Ledger& l = ledger();
    AppDatabase db(openDatabaseAt(l.source, appConnectionOptions()));
    const QString temp = l.dir.filePath(QStringLiteral("export"));
    QDir().mkpath(temp);
    const QString onWorker = l.dir.filePath(QStringLiteral("on-worker.sqlite"));
    // Waiting for a trivial read first keeps the cost of opening the database out of the first
    // measured read.
    db.read([](Connection&) { return 0; }).waitForFinished();  // the file is open
    for (auto _ : state) {
        QFuture<void> backup;
        if (state.range(0) == 0) {
            // The continuation drops the archive's bytes and turns the result into a
            // QFuture<void>, so both cases can share one variable.
            backup = BackupService().exportArchive(QStringLiteral("1.4.1+8"), db, kPassword, kShop, temp).then([](QByteArray) {});
        } else {
            // VACUUM INTO fails on a file that already has content, so the copy from the previous
            // iteration must go first.
            QFile::remove(onWorker);
            backup = db.read([onWorker](Connection& c) { c.execute(QStringLiteral("VACUUM INTO ?1"), {SqlValue(onWorker)}); });
        }
        // The clock starts once the backup has been issued and stops when the read is answered, so
        // it holds the read's queueing as well as its own work.
        QElapsedTimer waited;
        waited.start();
        db.read([](Connection& c) { return c.scalar(QStringLiteral("SELECT count(*) FROM customers"))->toInteger(); })
            .waitForFinished();
        // The library expects seconds: a wait of 250,000,000 ns is reported as 0.25.
        state.SetIterationTime(double(waited.nsecsElapsed()) / 1e9);
        // Waited for after the time is taken, so the rest of the backup is not counted and does
        // not run into the next iteration.
        backup.waitForFinished();
    }
    QFile::remove(onWorker);
    db.close().waitForFinished();
}

// Only the archive: the compacted copy deflated and encrypted in memory.
void BM_ArchiveOnly(benchmark::State& state) {
    Ledger& l = ledger();
    QFile copy(l.copy);
    copy.open(QIODevice::ReadOnly);
    // Read once before the loop, so disk reading is not part of the measured time.
    const QByteArray data = copy.readAll();
    for (auto _ : state) {
        benchmark::DoNotOptimize(backup::writeEncryptedArchive({{QStringLiteral("qemdo.sqlite"), data}},
                                                               kPassword.toUtf8()));
    }
    sizes(state);
}

// 7-Zip making the same archive of the same copy: deflate, AES-256.
void BM_SevenZipArchive(benchmark::State& state) {
    if (!haveSevenZip(state)) return;
    Ledger& l = ledger();
    const QString out = l.dir.filePath(QStringLiteral("7z.zip"));
    // Argument 1 holds 7-Zip to a single thread; 0 passes no switch and leaves the number of
    // threads to 7-Zip.
    const QStringList threads = state.range(0) == 1 ? QStringList{QStringLiteral("-mmt=1")} : QStringList{};
    for (auto _ : state) {
        // The "a" command updates an archive that already exists, so without this later iterations
        // would do different work from the first.
        QFile::remove(out);
        // The input is named relative to the working folder passed below, where set-up put
        // copy.sqlite. The password is joined to -p because 7-Zip takes both as one argument.
        const int code = sevenZip(QStringList{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mm=Deflate"),
                                              QStringLiteral("-mem=AES256"), QStringLiteral("-p") + kPassword, out,
                                              QStringLiteral("copy.sqlite")} + threads,
                                  l.dir.path());
        if (code != 0) state.SkipWithError("7z a failed");
    }
    sizes(state);
}

// The whole restore: open and check every entry, write the private copy,
// upgrade check and sync keys on it, replace the live file atomically.
void BM_RestoreInto(benchmark::State& state) {
    Ledger& l = ledger();
    // The path is the same in each iteration, so the first restore finds no file there and later
    // ones find what the one before left.
    const QString live = l.dir.filePath(QStringLiteral("live.sqlite"));
    const QString temp = l.dir.filePath(QStringLiteral("restore"));
    QDir().mkpath(temp);
    for (auto _ : state) {
        BackupService().restoreInto(l.backup, kPassword, live, temp, kShop);
    }
    sizes(state);
}

// Only reading the archive: every entry authenticated, decrypted, inflated.
void BM_ReadOnly(benchmark::State& state) {
    Ledger& l = ledger();
    for (auto _ : state) {
        benchmark::DoNotOptimize(backup::readEncryptedArchive(l.backup, {kPassword.toUtf8()}));
    }
    sizes(state);
}

// 7-Zip extracting the same archive to a file.
void BM_SevenZipExtract(benchmark::State& state) {
    if (!haveSevenZip(state)) return;
    Ledger& l = ledger();
    const QString archive = l.dir.filePath(QStringLiteral("ours.zip"));
    {
        // The inner scope closes the file, which flushes its bytes to disk before 7-Zip opens it.
        QFile file(archive);
        file.open(QIODevice::WriteOnly);
        file.write(l.backup);
    }
    const QString out = l.dir.filePath(QStringLiteral("7z-out"));
    for (auto _ : state) {
        QDir(out).removeRecursively();
        // The -y switch answers 7-Zip's questions with yes, so the process cannot stop to wait for
        // input nobody gives.
        if (sevenZip({QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-p") + kPassword,
                      QStringLiteral("-o") + out, archive},
                     l.dir.path()) != 0) {
            state.SkipWithError("7z x failed");
        }
    }
    sizes(state);
}

// Real time is used because work done on other threads or in a child process does not show in this
// thread's CPU time. The count is fixed at three instead of being chosen by the library.
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Manual time makes the library report what SetIterationTime was given, not the length of the
// whole iteration, which includes waiting for the backup.
BENCHMARK(BM_ReadDuringBackup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ArchiveOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SevenZipArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RestoreInto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SevenZipExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace borvik::bench

int main(int argc, char** argv) {
    // The application object comes before the benchmarks, as Qt's process and event handling rely
    // on it. It keeps a reference to argc, which therefore has to outlive it.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
