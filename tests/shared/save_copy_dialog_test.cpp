#include "shared/widgets/save_copy_dialog.h"

#include "core/desktop/window_bounds.h"
#include "data/local/app_database.h"

#include "shared/widget_test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

namespace borvik {
namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class SaveCopyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QWidget window;
    QString source;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath(QStringLiteral("made.bvk"));
        // Larger than one copy piece, so the pieces are joined in order.
        QByteArray bytes;
        for (int i = 0; bytes.size() < (3 << 20) / 2 * 3; ++i) bytes += QByteArray::number(i) + ',';
        writeFile(source, bytes);
        window.resize(600, 400);
        window.show();
    }
    QFileDialog* openDialog() {
        QFileDialog* dialog = nullptr;
        testing::waitUntil([&] { return (dialog = window.findChild<QFileDialog*>()) != nullptr; });
        return dialog;
    }
};

TEST_F(SaveCopyTest, theChosenFileReceivesTheWholeCopyAndReplacesAnOlderOne) {
    const QString target = dir.filePath(QStringLiteral("chosen.bvk"));
    writeFile(target, "an older backup");
    QFuture<std::optional<QString>> saved = saveCopyAs(&window, source, QStringLiteral("borvik-2026-12-14.bvk"));
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/borvik-2026-12-14.bvk")))
        << "the suggested name is offered";
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(target);
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_FALSE(saved.isFinished()) << "the copy ran on the UI thread";
    ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
    EXPECT_EQ(saved.result(), target);
    EXPECT_EQ(contentOf(target), contentOf(source));
    EXPECT_TRUE(QFile::exists(source)) << "the caller's file is the caller's to remove";
}

TEST_F(SaveCopyTest, cancellingGivesNoneAndWritesNothing) {
    QFuture<std::optional<QString>> saved = saveCopyAs(&window, source, QStringLiteral("statement.pdf"));
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
    EXPECT_EQ(saved.result(), std::nullopt);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("made.bvk")});
}

TEST_F(SaveCopyTest, aCopyThatCannotBeWrittenGivesNone) {
    // A "folder" that is a file: no user, root included, can write there.
    const QString target = QDir(source).filePath(QStringLiteral("chosen.bvk"));
    QFuture<std::optional<QString>> saved = saveCopyAs(&window, source, QStringLiteral("chosen.bvk"));
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    Q_EMIT dialog->fileSelected(target);
    dialog->reject();
    ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
    EXPECT_EQ(saved.result(), std::nullopt);
}

// A backup, an Excel export and a statement all leave through this dialog:
// none of them may land on the ledger or the files SQLite keeps beside it,
// however the path is written. The dialog stays open with the reason, and
// the ledger keeps its bytes.
TEST_F(SaveCopyTest, theLedgerAndItsCompanionsAreRefusedWithTheDialogKeptOpen) {
    const QString ledger = appDatabaseFile();
    ASSERT_FALSE(ledger.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(ledger).absolutePath()));
    const QByteArray ledgerBytes = "SQLite format 3 of the shop";
    for (const char* suffix : {"", "-wal", "-shm"}) writeFile(ledger + QLatin1String(suffix), ledgerBytes);
    const QString link = dir.filePath(QStringLiteral("ledger-link.bvk"));
    ASSERT_TRUE(QFile::link(ledger, link));
    const QString roundabout =
        QFileInfo(ledger).absolutePath() + QStringLiteral("/../") + QFileInfo(ledger).dir().dirName() + QStringLiteral("/borvik.sqlite");
    // The window's bounds are the app's own file too, there or not yet.
    const QString bounds = WindowBounds::defaultFilePath();
    ASSERT_FALSE(bounds.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(bounds).absolutePath()));
    const QStringList targets = {ledger, ledger + QStringLiteral("-wal"), ledger + QStringLiteral("-shm"),
                                 ledger + QStringLiteral("-journal"), link, roundabout, bounds};
    for (const char* suggested : {"borvik-2026-12-17.bvk", "borvik-shop-2026-12-17.xlsx", "statement.pdf"}) {
        for (const QString& target : targets) {
            SCOPED_TRACE(std::string(suggested) + " over " + target.toStdString());
            QFuture<std::optional<QString>> saved = saveCopyAs(&window, source, QString::fromLatin1(suggested));
            QFileDialog* dialog = openDialog();
            ASSERT_NE(dialog, nullptr);
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(target);
            QMetaObject::invokeMethod(dialog, "accept");
            QMessageBox* refusal = nullptr;
            ASSERT_TRUE(testing::waitUntil([&] {
                refusal = dialog->findChild<QMessageBox*>(QStringLiteral("ownFileRefusal"));
                return refusal && refusal->isVisible();
            }));
            EXPECT_TRUE(refusal->text().contains(QFileInfo(target).fileName())) << refusal->text().toStdString();
            EXPECT_TRUE(dialog->isVisible()) << "the user picks another name where they were";
            EXPECT_FALSE(saved.isFinished());
            refusal->accept();
            dialog->reject();
            ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
            EXPECT_EQ(saved.result(), std::nullopt);
            testing::settle();
            for (const char* kept : {"", "-wal", "-shm"}) EXPECT_EQ(contentOf(ledger + QLatin1String(kept)), ledgerBytes);
            EXPECT_FALSE(QFile::exists(ledger + QStringLiteral("-journal")));
            EXPECT_FALSE(QFile::exists(bounds));
        }
    }
    // A path a dialog of the platform hands over without asking is refused
    // by the copy itself.
    EXPECT_THROW(copyFileReplacing(source, link), std::runtime_error);
    EXPECT_EQ(contentOf(ledger), ledgerBytes);
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(ledger + QLatin1String(suffix));
}

// Each kind of file is offered under its own filter first, and a name typed
// without an extension gets the kind's.
TEST_F(SaveCopyTest, theDialogFiltersByTheKindAndAddsItsExtension) {
    const struct {
        const char* suggested;
        const char* pattern;
    } kinds[] = {{"borvik-2026-12-17.bvk", "*.bvk"}, {"borvik-2026-12-17.xlsx", "*.xlsx"}, {"statement.pdf", "*.pdf"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.suggested);
        QFuture<std::optional<QString>> saved = saveCopyAs(&window, source, QString::fromLatin1(kind.suggested));
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        const QStringList filters = dialog->nameFilters();
        ASSERT_EQ(filters.size(), 2);
        EXPECT_TRUE(filters[0].contains(QLatin1String(kind.pattern))) << filters[0].toStdString();
        EXPECT_TRUE(filters[1].contains(QStringLiteral("(*)"))) << filters[1].toStdString();
        dialog->selectFile(dir.filePath(QStringLiteral("typed")));
        QMetaObject::invokeMethod(dialog, "accept");
        ASSERT_TRUE(testing::waitUntil([&] { return saved.isFinished(); }));
        const QString expected = dir.filePath(QStringLiteral("typed.") + QFileInfo(QString::fromLatin1(kind.suggested)).suffix());
        EXPECT_EQ(saved.result(), expected);
        EXPECT_EQ(contentOf(expected), contentOf(source));
        testing::settle();
    }
}

// A saved backup or export is the user's alone under the usual umask, a new
// file or one replaced that others could read.
TEST(CopyFileReplacingTest, theCopyIsForItsUserAlone) {
    const mode_t before = ::umask(022);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in"));
    QFile in(source);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write("ledger");
    in.close();
    const QString replaced = dir.filePath(QStringLiteral("old.bvk"));
    QFile old(replaced);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    for (const QString& target : {dir.filePath(QStringLiteral("new.bvk")), replaced}) {
        SCOPED_TRACE(target.toStdString());
        copyFileReplacing(source, target);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    ::umask(before);
}

// A copy that fails part way (here the disk refuses the file's growth)
// leaves the file it was to replace as it was, and nothing beside it.
TEST(CopyFileReplacingTest, aCopyFailingPartWayLeavesTheOlderFileWhole) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.xlsx"));
    writeFile(source, QByteArray(3 << 20, 'x'));
    const QString target = dir.filePath(QStringLiteral("older.xlsx"));
    writeFile(target, "an older export");
    // Past the limit a write fails with EFBIG instead of ending the program.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_THROW(copyFileReplacing(source, target), std::runtime_error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(contentOf(target), QByteArray("an older export"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("in.xlsx"), QStringLiteral("older.xlsx")}));
}

TEST(CopyFileReplacingTest, aMissingSourceIsAnErrorWithItsReason) {
    QTemporaryDir dir;
    EXPECT_THROW(copyFileReplacing(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("out"))),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("out"))));
}

}  // namespace
}  // namespace borvik
