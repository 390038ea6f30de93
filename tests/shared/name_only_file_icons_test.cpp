#include "shared/widgets/name_only_file_icons.h"

#include "data/local/connection.h"
#include "l10n/app_l10n.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace borvik {
namespace {

// Whether another process could now take the lock on byte 128 of the
// "-shm" file. Every connection to a ledger in WAL mode holds it shared; the
// last one to leave takes it alone, copies the log into the file and removes
// it. Locks never conflict within one process, hence the child.
bool anotherProcessWouldThinkItTheLast(const QString& shmPath) {
    const QByteArray path = shmPath.toLocal8Bit();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(path.constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 128;
        lock.l_len = 1;
        const bool free = fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
        _exit(free ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(NameOnlyFileIconsTest, aDialogOverTheLedgersFolderLeavesTheLedgersLocksInPlace) {
    QTemporaryDir folder;
    ConnectionOptions options;
    options.writeAheadLog = true;
    const auto ledger = Connection::open(folder.filePath(QStringLiteral("borvik.sqlite")), options);
    ledger->exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    ledger->exec(QStringLiteral("INSERT INTO t VALUES (1)"));
    const QString shm = folder.filePath(QStringLiteral("borvik.sqlite-shm"));
    ASSERT_TRUE(QFileInfo::exists(folder.filePath(QStringLiteral("borvik.sqlite-wal"))));
    ASSERT_FALSE(anotherProcessWouldThinkItTheLast(shm));

    QFileDialog dialog(nullptr, QString(), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    showNamesOnly(&dialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    // Ask for every row's icon and type, as the views do when they paint.
    const QModelIndex root = model->index(folder.path());
    ASSERT_EQ(model->rowCount(root), 3);
    for (int row = 0; row < model->rowCount(root); ++row) {
        EXPECT_FALSE(model->data(model->index(row, 0, root), Qt::DecorationRole).isNull());
        EXPECT_FALSE(model->data(model->index(row, 2, root), Qt::DisplayRole).toString().isEmpty());
    }
    QTest::qWait(200);  // the model's own thread gathers icons too

    EXPECT_FALSE(anotherProcessWouldThinkItTheLast(shm));
}

// In Uzbek every column of the detail view reads in Uzbek: a type named
// from the file's ending (never the type database's "unknown" in the
// system's language), and each column as wide as its heading and texts.
TEST(NameOnlyFileIconsTest, theDetailColumnsReadInTheAppsLanguageAndAreNotCut) {
    AppL10n::setActive(L10nKind::uz);
    QTemporaryDir folder;
    for (const char* name : {"borvik-2026-12-17.bvk", "borvik.sqlite-wal", "eslatma"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QFileDialog dialog(nullptr, QString(), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(800, 500);
    showNamesOnly(&dialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    const QModelIndex root = model->index(folder.path());
    ASSERT_EQ(model->rowCount(root), 3);
    QMap<QString, QString> types;
    for (int row = 0; row < model->rowCount(root); ++row) {
        types[model->index(row, 0, root).data().toString()] = model->index(row, 2, root).data().toString();
    }
    EXPECT_EQ(types.value(QStringLiteral("borvik-2026-12-17.bvk")), QStringLiteral("BVK fayl"));
    EXPECT_EQ(types.value(QStringLiteral("borvik.sqlite-wal")), QStringLiteral("SQLITE-WAL fayl"));
    EXPECT_EQ(types.value(QStringLiteral("eslatma")), QStringLiteral("Fayl"));

    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    QTest::qWait(50);  // the view sizes its columns once its rows are in
    QHeaderView* header = view->header();
    // The texts as the view shows them.
    const QAbstractItemModel* shown = view->model();
    const QModelIndex shownRoot = view->rootIndex();
    for (int column = 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        SCOPED_TRACE(model->headerData(column, Qt::Horizontal).toString().toStdString());
        int needed = header->sectionSizeHint(column);
        for (int row = 0; row < shown->rowCount(shownRoot); ++row) {
            needed = std::max(needed,
                              view->fontMetrics().horizontalAdvance(shown->index(row, column, shownRoot).data().toString()));
        }
        EXPECT_GE(header->sectionSize(column), needed);
    }
}

// The language chosen in Settings after the start, not the system's, writes
// the sizes and times of the detail view.
TEST(NameOnlyFileIconsTest, sizesAndTimesReadInTheLanguageChosenAfterTheStart) {
    AppL10n::setActive(L10nKind::en);
    AppL10n::setActive(L10nKind::uz);
    QTemporaryDir folder;
    const QDateTime made(QDate(2026, 12, 17), QTime(11, 59));
    for (const auto& [name, bytes] : {std::pair{"bo'sh.txt", 0}, std::pair{"nusxa.bvk", 4096}}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(bytes, 'x'));
        file.flush();
        ASSERT_TRUE(file.setFileTime(made, QFileDevice::FileModificationTime));
    }
    // As the app opens them: the dialog makes its widgets only as it shows.
    QFileDialog dialog(nullptr, QString(), folder.path());
    showNamesOnly(&dialog);
    dialog.show();
    dialog.setViewMode(QFileDialog::Detail);
    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* shown = view->model();
    const QModelIndex root = view->rootIndex();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->rowCount(root) == 2; }, 5000));
    QMap<QString, QStringList> rows;
    for (int row = 0; row < shown->rowCount(root); ++row) {
        rows[shown->index(row, 0, root).data().toString()] = {shown->index(row, 1, root).data().toString(),
                                                               shown->index(row, 3, root).data().toString()};
    }
    EXPECT_EQ(rows.value(QStringLiteral("bo'sh.txt")), (QStringList{QStringLiteral("0 bayt"), QStringLiteral("17/12/26 11:59")}));
    EXPECT_EQ(rows.value(QStringLiteral("nusxa.bvk")).value(0), QStringLiteral("4,00 KiB"));
}

}  // namespace
}  // namespace borvik
