#include "data/archive/archive_module.h"
#include "data/backup/backup_archive.h"
#include "data/backup/backup_service.h"
#include "data/import/sheet_reader.h"
#include "data/import/zip_parts.h"
#include "data/local/fake_secure_store.h"
#include "data/local/pin_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

const QString kBuiltModule = QStringLiteral(BORVIK_ARCHIVE_MODULE);

// The routines of the module this build made, loaded as the app loads them.
TEST(ArchiveModule, builtModuleGivesTheStandardKeysAndMacs) {
    const ArchiveLibrary& library = ArchiveModule(kBuiltModule).library();
    struct Case {
        const char* name;
        KeyDigest digest;
        QByteArray password, salt;
        int iterations, length;
        const char* hex;
    };
    // RFC 6070 (SHA-1) and RFC 7914 (SHA-256).
    const Case cases[] = {
        {"sha1", KeyDigest::sha1, "password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"sha256", KeyDigest::sha256, "passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(library.pbkdf2(c.digest, c.password, c.salt, c.iterations, c.length).toHex(), c.hex) << c.name;
    }
    // RFC 2202, case 1.
    EXPECT_EQ(library.hmacSha1(QByteArray(20, '\x0b'), "Hi There").toHex(), "b617318655057264e28bc0b6fb378c8ef146be00");
}

TEST(ArchiveModule, builtModuleCountsLittleEndianFromOneAcrossItsChunks) {
    const ArchiveLibrary& library = ArchiveModule(kBuiltModule).library();
    QByteArray key;
    for (int i = 0; i < 32; ++i) key.append(char(i));
    // Zeros in, the key stream out: AES of the counter blocks 01 00 .. 00,
    // 02 00 .. 00 and, past the first 4096 blocks done at once, 01 10 00 .. 00.
    QByteArray short128(20, '\0');
    ASSERT_TRUE(library.aesCtrInPlace(short128.data(), short128.size(), key.first(16)));
    EXPECT_EQ(short128.toHex(), "e37cd363dd7c87a09aff0e3e60e09c82fb8ae31b");

    QByteArray long256(4097 * 16 + 5, '\0');
    ASSERT_TRUE(library.aesCtrInPlace(long256.data(), long256.size(), key));
    EXPECT_EQ(long256.first(32).toHex(), "c7b519846a11411cd6ac07cb03f801a84ef4b88bebd54953c37ffaf66efaca7b");
    EXPECT_EQ(long256.sliced(4096 * 16, 16).toHex(), "71cff151e470525ccaab2e440e8d7bb5");

    QByteArray untouched("abc");
    EXPECT_FALSE(library.aesCtrInPlace(untouched.data(), untouched.size(), key.first(20)));
}

TEST(ArchiveModule, builtModuleReadsEntriesUpToTheirCap) {
    const ArchiveLibrary& library = ArchiveModule(kBuiltModule).library();
    EXPECT_EQ(library.openZip("PK\x03\x04 not an archive"), nullptr);
    const QByteArray bytes = testing::zipOfParts({{QStringLiteral("a.xml"), "<a>12345</a>"}, {QStringLiteral("b"), ""}});
    const std::unique_ptr<ZipReader> archive = library.openZip(bytes);
    ASSERT_NE(archive, nullptr);
    using Outcome = ZipEntryRead::Outcome;
    const ZipEntryRead whole = archive->entry("a.xml", 12);
    EXPECT_EQ(whole.outcome, Outcome::read);
    EXPECT_EQ(whole.data, "<a>12345</a>");
    EXPECT_EQ(archive->entry("a.xml", 11).outcome, Outcome::tooLarge);
    EXPECT_EQ(archive->entry("A.xml", 100).outcome, Outcome::absent);
    const ZipEntryRead empty = archive->entry("b", 0);
    EXPECT_EQ(empty.outcome, Outcome::read);
    EXPECT_TRUE(empty.data.isEmpty());
}

TEST(ArchiveModule, moduleThatCannotBeUsedSaysWhyEveryTime) {
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath(QStringLiteral("archive.so"));
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an ELF file");
    text.close();
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("gone.so")), "does not exist"},
        {"not a library", notALibrary, "can't be loaded"},
        // A real library of this build that exports something else.
        {"no entry point", QFileInfo(kBuiltModule).absoluteDir().filePath(QStringLiteral("libborvik_platform.so")),
         "has no entry point borvik_archive_library"},
    };
    for (const Case& c : cases) {
        const ArchiveModule module(c.path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                (void)module.library();
                ADD_FAILURE() << c.name << ": no failure";
            } catch (const ArchiveUnavailable& e) {
                const QString message = QString::fromStdString(e.what());
                EXPECT_TRUE(message.contains(c.path)) << c.name << ": " << e.what();
                EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << c.name << ": " << e.what();
            }
        }
    }
}

template <class T>
bool finish(QFuture<T> future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, 3000);
}

template <class T>
std::exception_ptr failureOf(QFuture<T> future) {
    if (!finish(future)) return std::make_exception_ptr(std::runtime_error("unfinished"));
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)future.result();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The process's module swapped for one that is not there; the built one
// comes back after each test.
class WithoutArchiveModule : public ::testing::Test {
protected:
    void SetUp() override { useMissingModule(); }
    void TearDown() override { useArchiveModule(std::make_shared<ArchiveModule>(kBuiltModule)); }
    void useMissingModule() {
        useArchiveModule(std::make_shared<ArchiveModule>(m_dir.filePath(QStringLiteral("archive.so"))));
    }
    void useBuiltModule() { useArchiveModule(std::make_shared<ArchiveModule>(kBuiltModule)); }

    QTemporaryDir m_dir;
};

TEST_F(WithoutArchiveModule, workbooksFailWithTheReasonAndCsvStillReads) {
    const QByteArray workbook = testing::zipOfParts({{QStringLiteral("xl/workbook.xml"), "<workbook/>"}});
    EXPECT_THROW(readSheet(workbook), ArchiveUnavailable);
    EXPECT_EQ(readSheet("a,b\n1,2\n"), (SheetRows{{"a", "b"}, {"1", "2"}}));
}

TEST_F(WithoutArchiveModule, backupsAreNeitherWrittenNorTakenForWrongOrDamaged) {
    EXPECT_THROW(backup::writeEncryptedArchive({{QStringLiteral("meta.json"), "{}"}}, "secret"), ArchiveUnavailable);

    useBuiltModule();
    const QByteArray made = backup::writeEncryptedArchive({{QStringLiteral("meta.json"), "{}"}}, "secret");
    useMissingModule();
    // Neither "wrong password" nor "not a backup": the file is fine and the
    // user would be told something false.
    try {
        (void)BackupService().inspect(made, QStringLiteral("shop-1"), QStringLiteral("secret"));
        ADD_FAILURE() << "inspected without the module";
    } catch (const BackupException& e) {
        ADD_FAILURE() << e.what();
    } catch (const ArchiveUnavailable&) {
    }
}

TEST_F(WithoutArchiveModule, pinThatCannotBeCheckedIsNeverRightAndCostsNoAttempt) {
    auto store = std::make_shared<testing::FakeSecureStore>();
    PinLock lock(store);
    useBuiltModule();
    ASSERT_EQ(failureOf(lock.setPin(QStringLiteral("4821"))), nullptr);
    const QString hash = store->values.value(QStringLiteral("pin_hash"));
    useMissingModule();

    for (const QString& pin : {QStringLiteral("4821"), QStringLiteral("0000")}) {
        const std::exception_ptr failure = failureOf(lock.verify(pin));
        ASSERT_NE(failure, nullptr) << qPrintable(pin);
        EXPECT_THROW(std::rethrow_exception(failure), PinStorageError) << qPrintable(pin);
    }
    EXPECT_FALSE(store->values.contains(QStringLiteral("pin_fails")));
    // A new PIN is refused before anything is written: the old one stays.
    EXPECT_NE(failureOf(lock.setPin(QStringLiteral("1111"))), nullptr);
    EXPECT_EQ(store->values.value(QStringLiteral("pin_hash")), hash);

    useBuiltModule();
    auto verdict = lock.verify(QStringLiteral("4821"));
    ASSERT_TRUE(finish(verdict));
    EXPECT_EQ(verdict.result().kind, PinVerdict::Kind::accepted);
}

}  // namespace
}  // namespace borvik
