// The spreadsheet writer and reader, and the streamed ledger export.
//
// BM_WriteCells: cells per second through the streaming writer (deflate
// included) onto a sink. BM_ReadXlsx against BM_ReadXlsx_UnzipParseBaseline:
// our reader beside plain libzip inflation plus a bare QXmlStreamReader pass
// over the same parts of the same file. BM_ExportLedger: the whole generated
// ledger (100 000 debts, 200 000 payments) written to a file, with the peak
// memory the export added.

#include "data/export/ledger_export.h"
#include "data/export/xlsx_writer.h"
#include "data/import/sheet_reader.h"
#include "ledger_bench_support.h"

#include <QBuffer>
#include <QFile>
#include <QXmlStreamReader>

#include <zip.h>

namespace borvik::bench {
namespace {

// Takes whatever is written and keeps only the number of bytes, so a benchmark writing into it
// pays for no disk. It is opened at construction because QIODevice refuses writes while closed.
class NullDevice : public QIODevice {
public:
    NullDevice() { open(QIODevice::WriteOnly); }
    qint64 written = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Reporting the full length tells QIODevice the whole block was taken; a smaller number would
    // be a short write to the caller.
    qint64 writeData(const char*, qint64 len) override {
        written += len;
        return len;
    }
};

constexpr int kColumns = 10;

// The values depend on i alone, so every run writes the same cells. Row 701 gives "N-000701", the
// day 2024-01-02 (701 % 700 = 1), 1507.01, 7.01 and the integer 71 (701 % 90). Names come round
// again after 5000 rows.
std::array<XlsxCell, kColumns> sampleRow(int i) {
    return {XlsxCell::text(QStringLiteral("N-%1").arg(i, 6, 10, QLatin1Char('0'))),
            XlsxCell::day(QDate(2024, 1, 1).addDays(i % 700)),
            XlsxCell::text(QStringLiteral("Jamshid Karimov %1").arg(i % 5000)),
            XlsxCell::real(double(150000 + i % 9000) / 100.0),
            XlsxCell::real(double(i % 150000) / 100.0),
            XlsxCell::text(QStringLiteral("Partially paid")),
            XlsxCell::text(QStringLiteral("Credit")),
            XlsxCell(),
            XlsxCell::integer(i % 90),
            XlsxCell::text(QStringLiteral("goods & services"))};
}

void BM_WriteCells(benchmark::State& state) {
    const int rows = int(state.range(0));
    // Rows are made before timing: the figure is the writer's own.
    std::vector<std::array<XlsxCell, kColumns>> data;
    data.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) data.push_back(sampleRow(i));
    qint64 bytes = 0;
    for (auto _ : state) {
        // A fresh sink for each pass starts the count at zero, so the size kept at the end is that
        // of one workbook and not a running sum.
        NullDevice sink;
        XlsxStreamWriter out(&sink, {QStringLiteral("Debts")});
        // One heading for each of the kColumns cells in a row; change the two together.
        out.beginSheet({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
        for (const auto& row : data) out.addRow(row);
        out.endSheet();
        out.finish();
        // Taken after finish(), when the whole workbook has gone to the sink, and before the sink
        // goes out of scope.
        bytes = sink.written;
    }
    // A rate counter is divided by the measured time. With 100 000 rows each pass adds 1 000 000
    // cells; the heading row is not counted.
    state.counters["cells/s"] = benchmark::Counter(double(rows) * kColumns * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["xlsx_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_WriteCells)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);

// 50 000 rows of 6 cells, as our own writer saves them.
const QByteArray& readerInput() {
    // Built on the first call and kept, so both read benchmarks parse the same bytes. They call
    // this before their loops, which keeps the building out of the measured time.
    static const QByteArray bytes = [] {
        XlsxWorkbook book;
        XlsxSheet sheet{QStringLiteral("Qarzlar"), {"Mijoz", "Telefon", "Summa", "Sana", "Turi", "Izoh"}, {}};
        for (int i = 0; i < 50000; ++i) {
            sheet.rows.append({XlsxCell::text(QStringLiteral("Mijoz %1").arg(i % 5000)),
                               XlsxCell::text(QStringLiteral("+99890%1").arg(1000000 + i % 5000)),
                               XlsxCell::real(1000 + i % 777), XlsxCell::day(QDate(2024, 1, 1).addDays(i % 300)),
                               XlsxCell::text(QStringLiteral("qemdo")), XlsxCell::text(QStringLiteral("un"))});
        }
        book.sheets = {sheet};
        return book.save();
    }();
    return bytes;
}

void BM_ReadXlsx(benchmark::State& state) {
    const QByteArray& bytes = readerInput();
    for (auto _ : state) {
        SheetRows rows = readSheet(bytes);
        benchmark::DoNotOptimize(rows);
    }
    // The 50 000 data rows and the heading row. The number is written by hand, so it has to follow
    // the loop in readerInput().
    state.counters["rows"] = 50001;
}
BENCHMARK(BM_ReadXlsx)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadXlsx_UnzipParseBaseline(benchmark::State& state) {
    const QByteArray& bytes = readerInput();
    for (auto _ : state) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer with us: libzip reads it in place and does not free it, so the
        // bytes must outlive the archive. The static in readerInput() does.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        qint64 tokens = 0;
        for (const char* name : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"}) {
            zip_file_t* f = zip_fopen(archive, name, 0);
            QByteArray data;
            char chunk[64 * 1024];
            zip_int64_t got;
            while ((got = zip_fread(f, chunk, sizeof chunk)) > 0) data.append(chunk, qsizetype(got));
            zip_fclose(f);
            QXmlStreamReader xml(data);
            // atEnd() also turns true after a parse error, so broken XML ends the loop instead of
            // spinning in it.
            while (!xml.atEnd()) {
                xml.readNext();
                ++tokens;
            }
        }
        // Closes the archive without writing anything back and frees the source it took over when
        // it was opened.
        zip_discard(archive);
        zip_error_fini(&error);
        benchmark::DoNotOptimize(tokens);
    }
}
BENCHMARK(BM_ReadXlsx_UnzipParseBaseline)->UseRealTime()->Unit(benchmark::kMillisecond);

// Resident memory from /proc: the current figure, or the peak since the
// last reset (writing 5 to clear_refs resets the peak).
double residentMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel gives kilobytes: "VmRSS:   204800 kB" loses its label and padding, the first
        // word is 204800, and the result is 200. The field is passed with its colon.
        if (line.startsWith(field)) return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

void BM_ExportLedger(benchmark::State& state) {
    GeneratedLedger& ledger = sharedLedger();
    AppSide app(ledger);
    const ExportLabels labels = exportLabels(AppL10n(L10nKind::en));
    const QString path = ledger.dir.filePath(QStringLiteral("export.xlsx"));
    const QString shop = QString::fromStdString(ledger.shopId);
    double added = 0;
    for (auto _ : state) {
        // Resetting the peak and reading the starting figure stay off the clock. The reset comes
        // first, so the peak read later belongs to this export and not to earlier work in the
        // process.
        state.PauseTiming();
        resetPeak();
        const double before = residentMB("VmRSS:");
        state.ResumeTiming();
        // The lambda borrows locals by reference, so the wait has to end before they go out of
        // scope; it also puts the whole export inside the iteration.
        app.db->read([&](Connection& c) {
               QFile file(path);
               file.open(QIODevice::WriteOnly | QIODevice::Truncate);
               LedgerExcel::write(c, shop, ledger.today, labels, &file);
           })
            .waitForFinished();
        // The larger of the passes is reported. Starting at 180 MB and peaking at 212 MB counts as
        // 32.
        added = std::max(added, residentMB("VmHWM:") - before);
    }
    state.counters["peak_rss_added_MB"] = added;
    state.counters["xlsx_MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_ExportLedger)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace borvik::bench

int main(int argc, char** argv) { return borvik::bench::runBenchmarks(argc, argv); }
