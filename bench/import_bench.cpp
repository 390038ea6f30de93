// Importing 50 000 rows of debts from a CSV file: reading, planning and
// writing them in one transaction into a file database with the app's
// schema and settings (1 000 customers already there, 4 000 created).
// BM_ImportPeak: the peak memory and the time of one import of a file of
// each kind, honest or hostile, each in a process of its own (this program
// started again with --import-child), measured from the process's idle
// with its ledger open.

#include "data/export/ledger_export.h"
#include "data/import/import_plan.h"
#include "data/import/import_writer.h"
#include "data/import/sheet_reader.h"
#include "ledger_bench_support.h"
// The look-alike of the export that the import's tests refuse.
#include "../tests/data/import/export_look_alike.h"

#include "data/export/zip_stream_writer.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_payment_repository.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace borvik::bench {
namespace {

constexpr int kRows = 50000;

// `rows` rows for 5 000 customers; `note` makes the descriptions differ
// from another file's, so that no row repeats one of its debts.
QByteArray csvInput(int rows = kRows, const QByteArray& note = "row ") {
    QByteArray csv = "Mijoz;Telefon;Summa;Sana;Turi;Izoh\n";
    for (int i = 0; i < rows; ++i) {
        const int customer = i % 5000;
        csv += "Mijoz " + QByteArray::number(customer) + ";+998 90 " + QByteArray::number(1000000 + customer) + ";"
               + QByteArray::number(1000 + i) + " 000;" + QByteArray::number(1 + i % 28) + ".03.2024;qemdo;" + note
               + QByteArray::number(i) + "\n";
    }
    return csv;
}

// A fresh file with 1 000 customers and, when `before` is not empty, the
// debts of that file imported.
void prepareLedger(AppDatabase& db, const std::shared_ptr<const LedgerDao>& dao, const QByteArray& before) {
    db.transaction([dao](Connection& c) {
          for (int i = 0; i < 1000; ++i) {
              LocalCustomerRepository::create(*dao, c, QStringLiteral("Mijoz %1").arg(i),
                                              QStringLiteral("+99890%1").arg(1000000 + i), std::nullopt, std::nullopt,
                                              true);
          }
          return 0;
      })
        .waitForFinished();
    if (!before.isEmpty()) ImportWriter(dao).write(planImport(readSheet(before))).waitForFinished();
}

// `rows` rows (5 000 customers, 1 000 of them already in the ledger) read,
// planned and written, each import into a fresh ledger.
void importFresh(benchmark::State& state, int rows) {
    const QByteArray csv = csvInput(rows);
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("import%1.sqlite").arg(round++));
        auto db = std::make_unique<AppDatabase>(openDatabaseAt(path, appConnectionOptions()));
        auto dao = std::make_shared<const LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
        prepareLedger(*db, dao, {});
        state.ResumeTiming();

        const ImportPlan plan = planImport(readSheet(csv));
        const ImportResult result = ImportWriter(dao).write(plan).result();
        benchmark::DoNotOptimize(result);

        state.PauseTiming();
        if (result.debts != rows || result.newCustomers != 4000) state.SkipWithError("unexpected import result");
        dao.reset();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

void BM_Import50k(benchmark::State& state) { importFresh(state, kRows); }
BENCHMARK(BM_Import50k)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Import200k(benchmark::State& state) { importFresh(state, 200000); }
BENCHMARK(BM_Import200k)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same 50 000 rows into a ledger that already has range(0) debts (of
// the same 5 000 customers): on either side of the number at which the
// import builds the debts' indices again instead of adding to them.
void BM_Import50kOnto(benchmark::State& state) {
    const QByteArray csv = csvInput();
    const QByteArray before = csvInput(int(state.range(0)), "earlier ");
    QTemporaryDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("onto%1.sqlite").arg(round++));
        auto db = std::make_unique<AppDatabase>(openDatabaseAt(path, appConnectionOptions()));
        auto dao = std::make_shared<const LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
        prepareLedger(*db, dao, before);
        state.ResumeTiming();

        const ImportResult result = ImportWriter(dao).write(planImport(readSheet(csv))).result();
        benchmark::DoNotOptimize(result);

        state.PauseTiming();
        if (result.debts != kRows || result.newCustomers != 0) state.SkipWithError("unexpected import result");
        dao.reset();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Import50kOnto)->Arg(40000)->Arg(60000)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

QByteArray ownExportOf(int debts, double* wrote = nullptr);

// The app's own export of range(0) debts read back (planImportFile) beside
// its writing (LedgerExcel::write of the same ledger): the export is the
// floor the reading is held to. Both are timed in each repetition, the
// read as the benchmark's time, the write as `write_s`. 195 000 debts and
// their 5 000 customers are the most rows one import takes (an export of
// 200 000 debts and their customers is refused as too many rows).
void BM_OwnExportRead(benchmark::State& state) {
    double wrote = 0;
    const int debts = int(state.range(0));
    const QByteArray bytes = ownExportOf(debts, &wrote);
    int planned = 0;
    for (auto _ : state) {
        const ImportPlan plan = planImportFile(bytes, QDate(2024, 3, 30));
        planned = int(plan.rows.size());
        benchmark::DoNotOptimize(plan);
    }
    // Every customer and every debt (all still owed) is in the plan.
    if (planned != debts + 5000) state.SkipWithError("the plan is not the ledger's");
    state.counters["write_s"] = wrote;
    state.counters["plan_rows"] = planned;
}
BENCHMARK(BM_OwnExportRead)->Arg(50000)->Arg(195000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ------------------------------------------------------------ peak memory

// A ZIP archive of the named parts, as our own writer makes it.
QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& parts) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ZipStreamWriter out(&buffer);
    for (const auto& [name, data] : parts) {
        out.beginEntry(name);
        out.write(data);
        out.endEntry();
    }
    out.finish();
    return bytes;
}

// A workbook of one sheet holding `rows`, with `shared` as its shared
// strings when given.
QByteArray workbook(const QByteArray& rows, const QByteArray& shared = {}) {
    std::vector<std::pair<QString, QByteArray>> parts = {
        {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="Debts" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}};
    if (!shared.isEmpty()) parts.push_back({"xl/sharedStrings.xml", shared});
    return zipOf(parts);
}

QByteArray inlineCell(const QByteArray& text) { return "<c t=\"inlineStr\"><is><t>" + text + "</t></is></c>"; }

// 200 000 honest rows of a workbook: names as shared strings (5 000), the
// other cells inline, as spreadsheet programs write them.
QByteArray honestWorkbook(int rows) {
    QByteArray shared = "<sst>";
    for (int c = 0; c < 5000; ++c) shared += "<si><t>Mijoz " + QByteArray::number(c) + "</t></si>";
    shared += "</sst>";
    QByteArray sheet = "<row><c t=\"s\"><v>5000</v></c>" + inlineCell("Summa") + inlineCell("Sana") + inlineCell("Izoh") +
                       "</row>";
    shared.replace("</sst>", "<si><t>Mijoz</t></si></sst>");
    for (int i = 0; i < rows; ++i) {
        sheet += "<row><c t=\"s\"><v>" + QByteArray::number(i % 5000) + "</v></c><c><v>" +
                 QByteArray::number(1000 + i) + "</v></c><c><v>" + QByteArray::number(45000 + i % 300) + "</v></c>" +
                 inlineCell("row " + QByteArray::number(i)) + "</row>";
    }
    return workbook(sheet, shared);
}

// A header and `rows` rows whose customer cell is the shared string 0.
QByteArray rowsOfSharedName(int rows) {
    QByteArray sheet = "<row>" + inlineCell("Mijoz") + inlineCell("Summa") + "</row>";
    const QByteArray row = R"(<row><c t="s"><v>0</v></c><c><v>100</v></c></row>)";
    sheet.reserve(sheet.size() + row.size() * rows);
    for (int i = 0; i < rows; ++i) sheet += row;
    return sheet;
}

// The ZIP's central directory with every entry's sizes claiming `claimed`
// bytes: a reader that believes them expects far less than it inflates.
QByteArray withClaimedSizes(QByteArray zip, quint32 claimed) {
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        // Uncompressed size at offset 24 of a central directory header.
        for (int b = 0; b < 4; ++b) zip[at + 24 + b] = char((claimed >> (8 * b)) & 0xFF);
    }
    return zip;
}

struct PeakFile {
    const char* name;
    QByteArray (*make)();
};

// A ledger of `debts` debts (5 000 customers, as csvInput gives them), a
// tenth of its customers having paid part of what they owe, exported as the
// app exports it (Uzbek labels); the time the export took in `wrote`.
QByteArray ownExportOf(int debts, double* wrote) {
    QTemporaryDir dir;
    auto db = std::make_unique<AppDatabase>(openDatabaseAt(dir.filePath("source.sqlite"), appConnectionOptions()));
    auto dao = std::make_shared<const LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
    ImportWriter(dao).write(planImport(readSheet(csvInput(debts)))).waitForFinished();
    const QStringList paying = db->read([](Connection& c) {
                                     QStringList ids;
                                     c.forEachRow(QStringLiteral("SELECT id FROM customers WHERE rowid % 10 = 0"), {},
                                                  [&](const RowView& r) { ids << r.text(0); });
                                     return ids;
                                 })
                                   .result();
    LocalPaymentRepository payments{dao};
    for (const QString& id : paying) {
        payments.create(5000000, id, PaymentMethod::cash, std::nullopt, QDate(2024, 3, 28)).waitForFinished();
    }
    const ExportLabels labels = exportLabels(AppL10n(L10nKind::uz));
    QElapsedTimer timer;
    timer.start();
    const QByteArray bytes = db->read([labels](Connection& c) {
                                   QBuffer buffer;
                                   buffer.open(QIODevice::WriteOnly);
                                   LedgerExcel::write(c, QStringLiteral("shop"), QDate(2024, 3, 30), labels, &buffer);
                                   return buffer.data();
                               })
                                 .result();
    if (wrote) *wrote = double(timer.nsecsElapsed()) / 1e9;
    return bytes;
}

const PeakFile kPeakFiles[] = {
    {"csv 50 000 rows", [] { return csvInput(50000); }},
    {"csv 200 000 rows", [] { return csvInput(200000); }},
    {"xlsx 200 000 rows", [] { return honestWorkbook(200000); }},
    {"csv at the caps (32 MB, 200 000 rows, long notes)",
     [] {
         QByteArray csv = "Mijoz;Summa;Sana;Izoh\n";
         const QByteArray note(int(sheet::kMaxFileBytes / 200000) - 40, 'n');
         for (int i = 0; i < 199000; ++i) {
             csv += "Mijoz " + QByteArray::number(i % 5000) + ";" + QByteArray::number(100 + i) + ";01.03.2024;" +
                    note + QByteArray::number(i) + "\n";
         }
         return csv;
     }},
    {"xlsx nested 20 000 deep (60 KB)",
     [] { return workbook("<row><c><v>1</v></c></row>" + QByteArray("<x>").repeated(20000)); }},
    {"xlsx long shared name with blanks at its ends, 200 000 cells",
     [] {
         return workbook(rowsOfSharedName(199000),
                         "<sst><si><t xml:space=\"preserve\"> " + QByteArray(32000, 'a') + " </t></si></sst>");
     }},
    {"xlsx long shared name with a doubled blank, 200 000 rows",
     [] {
         return workbook(rowsOfSharedName(199000), "<sst><si><t>" + QByteArray(16000, 'a') + "  " +
                                                       QByteArray(16000, 'b') + "</t></si></sst>");
     }},
    {"xlsx inflating past the cap, sizes claimed 1 KB",
     [] {
         return withClaimedSizes(
             workbook(QByteArray("<row/>").repeated(100) + QByteArray("<x/>").repeated(int(sheet::kMaxInflatedBytes / 4))),
             1024);
     }},
    {"xlsx with a 100 MB cell", [] { return workbook("<row><c><v>" + QByteArray(100 << 20, '7') + "</v></c></row>"); }},
    {"csv near the caps, 199 000 customers of their own (113-character names, phones)",
     [] {
         QByteArray csv = "Mijoz;Telefon;Summa;Sana\n";
         const QByteArray name(100, 'x');
         for (int i = 0; i < 199000; ++i) {
             csv += "Mijoz " + QByteArray::number(1000000 + i) + " " + name + ";+998 91 " + QByteArray::number(1000000 + i) +
                    ";" + QByteArray::number(100 + i) + ";01.03.2024\n";
         }
         return csv;
     }},
    {"own export, 50 000 debts", [] { return ownExportOf(50000); }},
    {"own export, 195 000 debts and 5 000 customers (the most rows an import takes)",
     [] { return ownExportOf(195000); }},
    {"export look-alike: one 32 767-character shared name, 40 000 customers and debts",
     [] { return testing::exportLookAlike(exportLabels(AppL10n(L10nKind::uz)), 40000); }},
};

// The kibibytes of one of the process's memory figures (VmRSS, VmHWM).
qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The child: opens a ledger as the benchmark above does, then imports the
// file as the app does, and prints the peak above its idle, the time and
// the outcome.
int importChild(int argc, char** argv, const char* path, bool ownExport) {
#ifdef __GLIBC__
    // The app's heap as its host sets it up (host_main.cpp): two arenas.
    mallopt(M_ARENA_MAX, 2);
#endif
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = std::make_unique<AppDatabase>(openDatabaseAt(dir.filePath("ledger.sqlite"), appConnectionOptions()));
    auto dao = std::make_shared<const LedgerDao>(*db, QStringLiteral("shop"), QStringLiteral("user"));
    prepareLedger(*db, dao, {});
    const qint64 idle = statusKiB("VmRSS");
    // The peak so far is forgotten: from here it is the import's.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) return 2;
    reset.close();
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    // The peak, in MiB above the idle, once read and once planned.
    QStringList stages;
    // The time, in ms from the start, once read and once planned.
    QStringList times;
    try {
        QFile file(QString::fromLocal8Bit(path));
        if (!file.open(QIODevice::ReadOnly)) return 3;
        ImportPlan plan;
        const QByteArray bytes = file.readAll();
        if (ownExport) {
            // Read and planned in one: the app's own export is read sheet by
            // sheet as it is planned.
            plan = planImportFile(bytes, QDate(2024, 3, 30));
            stages << QString::number((statusKiB("VmHWM") - idle) / 1024);
            times << QString::number(timer.elapsed());
        } else {
            const SheetRows rows = readSheet(bytes);
            stages << QString::number((statusKiB("VmHWM") - idle) / 1024);
            times << QString::number(timer.elapsed());
            plan = planImport(rows);
        }
        stages << QString::number((statusKiB("VmHWM") - idle) / 1024);
        times << QString::number(timer.elapsed());
        const ImportResult result = ImportWriter(dao).write(plan).result();
        outcome = QStringLiteral("wrote %1 debts, %2 rows refused; peak read/planned %3 MiB, at %4 ms")
                      .arg(result.debts)
                      .arg(plan.errors.size())
                      .arg(stages.join(u'/'), times.join(u'/'));
    } catch (const SheetReadException& refused) {
        outcome = QStringLiteral("refused %1 %2").arg(refused.code(), refused.detail());
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QTextStream(stdout) << "peak_kib " << (statusKiB("VmHWM") - idle) << " seconds " << seconds << " outcome "
                        << outcome << Qt::endl;
    return 0;
}

void BM_ImportPeak(benchmark::State& state) {
    static QTemporaryDir files;
    const PeakFile& kind = kPeakFiles[state.range(0)];
    const QString path = files.filePath(QStringLiteral("file%1").arg(state.range(0)));
    if (!QFile::exists(path)) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(kind.make()) < 0) {
            state.SkipWithError("could not write the file");
            return;
        }
    }
    double peakMiB = 0;
    for (auto _ : state) {
        QProcess child;
        // A workbook is planned as the app plans a picked file, the own
        // export's way when it is one.
        const bool workbook = QByteArray(kind.name).contains("export");
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(workbook ? "--import-own-child" : "--import-child"), path});
        child.waitForFinished(-1);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || words.size() < 6 || words[0] != "peak_kib") {
            state.SkipWithError(("the child failed: " + child.readAllStandardError()).constData());
            return;
        }
        peakMiB = words[1].toDouble() / 1024;
        state.SetIterationTime(words[3].toDouble());
        state.SetLabel(std::string(kind.name) + ": " + words.mid(5).join(' ').toStdString());
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["file_KiB"] = double(QFileInfo(path).size()) / 1024;
}
BENCHMARK(BM_ImportPeak)
    ->DenseRange(0, int(std::size(kPeakFiles)) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borvik::bench

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--import-child") == 0) {
        return borvik::bench::importChild(1, argv, argv[2], false);
    }
    if (argc == 3 && std::strcmp(argv[1], "--import-own-child") == 0) {
        return borvik::bench::importChild(1, argv, argv[2], true);
    }
    return borvik::bench::runBenchmarks(argc, argv);
}
