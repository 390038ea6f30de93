// Quitting the app while long work runs, in a process of its own that ends
// as the app's does: its event loop returns, then the application's end waits
// for the threads and deletes the container with the ledger. This program
// starts itself again for each case (ProgramEndChild below), with the
// ledger, the file and the folders laid out here, and looks at what the
// other process left.
#include "core/files/private_temp.h"
#include "core/utils/program_end.h"
#include "data/local/app_database.h"
#include "data/local/connection.h"
#include "data/local/schema.h"
#include "features/auth/session_providers.h"
#include "features/backup/backup_actions.h"
#include "features/backup/backup_feature_support.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/reports/file_pickers.h"
#include "features/reports/presentation/report_actions.h"
#include "features/root/root_providers.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/overlay_route.h"
#include "startup/app_composition.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

namespace borvik {
namespace {

constexpr char kScenarioVariable[] = "BORVIK_END_SCENARIO";
constexpr char kPlaceVariable[] = "BORVIK_END_PLACE";
const QString kShop = QStringLiteral("shop-1");

// The app's folders under one place: the ledger in its documents folder,
// the private temporary folder in its data folder, and the system's
// temporary folder.
struct EndPlaces {
    QString root;
    QString home() const { return root + QStringLiteral("/home"); }
    QString documents() const { return home() + QStringLiteral("/Documents"); }
    QString data() const { return root + QStringLiteral("/data"); }
    QString config() const { return root + QStringLiteral("/config"); }
    QString systemTemp() const { return root + QStringLiteral("/tmp"); }
    QString ledger() const { return documents() + QStringLiteral("/borvik.sqlite"); }
    QString importFile() const { return root + QStringLiteral("/debts.csv"); }
};

// ---- the quitting process

void say(const char* what) {
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Quits the event loop, as closing the window does, once `ready` holds.
void quitOnce(QObject* context, std::function<bool()> ready, const char* saying) {
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll, ready, saying] {
        if (!ready()) return;
        poll->stop();
        say(saying);
        QCoreApplication::quit();
    });
    poll->start(1);
}

void runQuittingApp(const QString& scenario, const EndPlaces& places) {
    qputenv("HOME", QFile::encodeName(places.home()));
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(places.documents()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(places.data()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(places.config()));
    AppL10n::setActive(L10nKind::en);
    watchProgramEnd();

    auto hold = std::make_shared<testing::FakeSyncHold>();
    hold->keepHoldWaiting = true;
    auto auth = std::make_shared<AsyncController<std::optional<Session>>>();
    auth->setValue(testing::ledgerSession(UserRole::owner, kShop));
    auto pickers = std::make_shared<FilePickers>();
    pickers->openPath = [file = places.importFile()](QWidget*) {
        return QtFuture::makeReadyFuture(std::optional<QString>(file));
    };
    pickers->share = [](QWidget*, const QString&, const QString&) {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    };
    std::vector<ProviderOverride> overrides = appComposition(nullptr);
    const QString live = appDatabaseFile();
    overrides.push_back(overrideWith(databaseProvider, [live](Ref& ref) {
        auto db = std::make_shared<AppDatabase>(openDatabaseAt(live, appConnectionOptions()));
        ref.onDispose([db] { db->close(); });
        return db;
    }));
    overrides.push_back(overrideWithValue(authControllerProvider, auth));
    overrides.push_back(overrideWithValue<RestoreSyncHold>(restoreSyncHoldProvider, hold));
    overrides.push_back(overrideWithValue(filePickersProvider, pickers));
    overrides.push_back(overrideWithValue(backupFileSharerProvider,
                                          std::make_shared<BackupFileSharer>([](QWidget*, const QString&) {
                                              return QtFuture::makeReadyFuture(std::optional<QString>());
                                          })));
    // As the app's root container: deleted with the application, after the
    // application has waited for its threads.
    auto* container = new ProviderContainer(std::move(overrides), nullptr, qApp);
    auto* window = new QWidget;
    window->resize(1000, 700);
    OverlayHost::mark(window);
    window->show();

    if (scenario == QLatin1String("backup")) {
        const QString temporary = PrivateTempFolder::path();
        QTimer::singleShot(0, window, [container, window] {
            exportBackup(*container, QStringLiteral("secret-42"), window);
        });
        // The ledger's copy has begun: its file is there.
        quitOnce(window, [temporary] { return !QDir(temporary).entryList({QStringLiteral("bvk-*")}, QDir::Files).isEmpty(); },
                 "quitting during the copy");
    } else if (scenario == QLatin1String("import")) {
        QTimer::singleShot(0, window, [container, window] { runDebtImport(window, *container); });
        // The file is being read: its spinner is up.
        quitOnce(window, [window] { return window->findChild<QWidget*>(QStringLiteral("workProgress")) != nullptr; },
                 "quitting during the reading");
    } else if (scenario == QLatin1String("restore")) {
        QTimer::singleShot(0, window, [container] {
            restoreBackup(*container, QByteArray("never opened before the sync run ends"), QStringLiteral("secret-42"));
        });
        quitOnce(window, [hold] { return hold->pendingHold != nullptr; }, "quitting while the restore waits for a sync");
    }
    QApplication::exec();
    say("event loop ended");
    delete window;
}

// Not a test of its own: the process the cases below start.
TEST(ProgramEndChild, quitsAsTheAppDoes) {
    const QString scenario = qEnvironmentVariable(kScenarioVariable);
    if (scenario.isEmpty()) GTEST_SKIP() << "started only by ProgramEndTest";
    runQuittingApp(scenario, {qEnvironmentVariable(kPlaceVariable)});
}

// ---- the cases

// What the ledger holds, told by its rows.
struct LedgerState {
    QString integrity;
    qint64 customers = 0;
    qint64 nameChars = 0;
    qint64 debts = 0;
    bool operator==(const LedgerState&) const = default;
};

LedgerState ledgerState(const QString& path) {
    auto connection = Connection::open(path);
    LedgerState state;
    state.integrity = connection->scalar(QStringLiteral("PRAGMA integrity_check"))->toText();
    connection->forEachRow(QStringLiteral("SELECT count(*), total(length(full_name)) FROM customers"), {},
                           [&](const RowView& row) {
                               state.customers = row.integer(0);
                               state.nameChars = qint64(row.real(1));
                           });
    state.debts = connection->scalar(QStringLiteral("SELECT count(*) FROM debts"))->toInteger();
    return state;
}

// A ledger of `customers` customers of the shop, written at once.
void makeLedger(const QString& path, int customers) {
    auto connection = Connection::open(path, appConnectionOptions());
    openSchema(*connection);
    Transaction transaction(*connection);
    connection->execute(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                       "INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, phone) "
                       "SELECT printf('c-%08d', i), ?2, 1600000000 + i, 1600000000 + i, "
                       "'Mijoz ' || i || ' ' || hex(randomblob(24)), printf('+99890%07d', i) FROM n"),
        {SqlValue(qint64(customers)), SqlValue(kShop)});
    transaction.commit();
}

// Every file left in the app's folders (documents, data, the system's
// temporary folder) besides the ledger and the file to import: a ledger's
// copy, a restore's copy, a backup, a half-written anything.
QStringList leftFiles(const EndPlaces& places) {
    QStringList found;
    for (const QString& folder : {places.documents(), places.data(), places.systemTemp()}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!path.startsWith(places.ledger())) found << path;  // the ledger and its companions
        }
    }
    return found;
}

// Quitting during a large ledger's backup, an import's reading of a large
// file, and a restore still waiting for a sync run: each time the process
// ends within its bound (a guard against a hang, not a measure), the ledger
// is whole with its rows as they were, and no copy, backup or half-written
// file is left anywhere.
TEST(ProgramEndTest, quittingDuringLongWorkEndsSoonAndLeavesTheLedgerWhole) {
    struct Case {
        const char* scenario;
        int customers;
        int importRows;
    } cases[] = {
        {"backup", 150'000, 0},
        {"import", 1'000, 200'000},
        {"restore", 1'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const EndPlaces places{dir.path()};
        for (const QString& folder : {places.documents(), places.data(), places.config(), places.systemTemp()}) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        makeLedger(places.ledger(), c.customers);
        if (c.importRows > 0) {
            QFile file(places.importFile());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("Customer,Phone,Amount,Date\n");
            for (int i = 0; i < c.importRows; ++i) {
                file.write("Yangi " + QByteArray::number(i) + ",+99891" + QByteArray::number(1000000 + i) +
                           "," + QByteArray::number(1000 + i) + ",2024-03-01\n");
            }
        }
        const LedgerState before = ledgerState(places.ledger());
        ASSERT_EQ(before.integrity, QStringLiteral("ok"));

        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child is this program again, run for its one case: a shard's
        // share of the cases, inherited, could leave it none to run.
        for (const char* sharding : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"}) {
            environment.remove(QString::fromLatin1(sharding));
        }
        environment.insert(QString::fromLatin1(kScenarioVariable), QString::fromLatin1(c.scenario));
        environment.insert(QString::fromLatin1(kPlaceVariable), places.root);
        environment.insert(QStringLiteral("TMPDIR"), places.systemTemp());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(environment);
        app.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ProgramEndChild.quitsAsTheAppDoes")});
        ASSERT_TRUE(app.waitForStarted());
        QByteArray out;
        for (int i = 0; i < 1200 && !out.contains("event loop ended") && app.state() == QProcess::Running; ++i) {
            app.waitForReadyRead(100);
            out += app.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("quitting")) << out.constData() << app.readAllStandardError().constData();
        // Only a guard against an end that waits for ever.
        if (!app.waitForFinished(30000)) {
            app.kill();
            app.waitForFinished();
            ADD_FAILURE() << "the app did not end after its event loop did";
        }
        out += app.readAllStandardOutput();
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << out.constData() << app.readAllStandardError().constData();

        EXPECT_EQ(ledgerState(places.ledger()), before);
        EXPECT_EQ(leftFiles(places), QStringList());
    }
}

}  // namespace
}  // namespace borvik
