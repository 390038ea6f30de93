#include "data/archive/archive_routines.h"
#include "data/import/zip_parts.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

TEST(ArchiveRoutines, giveTheStandardKeysAndMacs) {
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
        EXPECT_EQ(archive::pbkdf2(c.digest, c.password, c.salt, c.iterations, c.length).toHex(), c.hex) << c.name;
    }
    // RFC 2202, case 1.
    EXPECT_EQ(archive::hmacSha1(QByteArray(20, '\x0b'), "Hi There").toHex(),
              "b617318655057264e28bc0b6fb378c8ef146be00");
}

TEST(ArchiveRoutines, countLittleEndianFromOneAcrossTheirChunks) {
    QByteArray key;
    for (int i = 0; i < 32; ++i) key.append(char(i));
    // Zeros in, the key stream out: AES of the counter blocks 01 00 .. 00,
    // 02 00 .. 00 and, past the first 4096 blocks done at once, 01 10 00 .. 00.
    QByteArray short128(20, '\0');
    ASSERT_TRUE(archive::aesCtrInPlace(short128.data(), short128.size(), key.first(16)));
    EXPECT_EQ(short128.toHex(), "e37cd363dd7c87a09aff0e3e60e09c82fb8ae31b");

    QByteArray long256(4097 * 16 + 5, '\0');
    ASSERT_TRUE(archive::aesCtrInPlace(long256.data(), long256.size(), key));
    EXPECT_EQ(long256.first(32).toHex(), "c7b519846a11411cd6ac07cb03f801a84ef4b88bebd54953c37ffaf66efaca7b");
    EXPECT_EQ(long256.sliced(4096 * 16, 16).toHex(), "71cff151e470525ccaab2e440e8d7bb5");

    QByteArray untouched("abc");
    EXPECT_FALSE(archive::aesCtrInPlace(untouched.data(), untouched.size(), key.first(20)));
}

TEST(ArchiveRoutines, readEntriesUpToTheirCap) {
    EXPECT_EQ(archive::openZip("PK\x03\x04 not an archive"), nullptr);
    const QByteArray bytes =
        testing::zipOfParts({{QStringLiteral("a.xml"), "<a>12345</a>"}, {QStringLiteral("b"), ""}});
    const std::unique_ptr<ZipReader> reader = archive::openZip(bytes);
    ASSERT_NE(reader, nullptr);
    using Outcome = ZipEntryRead::Outcome;
    const ZipEntryRead whole = reader->entry("a.xml", 12);
    EXPECT_EQ(whole.outcome, Outcome::read);
    EXPECT_EQ(whole.data, "<a>12345</a>");
    EXPECT_EQ(reader->entry("a.xml", 11).outcome, Outcome::tooLarge);
    EXPECT_EQ(reader->entry("A.xml", 100).outcome, Outcome::absent);
    const ZipEntryRead empty = reader->entry("b", 0);
    EXPECT_EQ(empty.outcome, Outcome::read);
    EXPECT_TRUE(empty.data.isEmpty());
}

// A large ledger's archive can be given up on: a set flag stops the writing
// inside the library's compression, with no archive; an unset one changes
// nothing.
TEST(ArchiveRoutines, writeAnArchiveUntilCancelled) {
    QByteArray large(24 * 1024 * 1024, Qt::Uninitialized);
    quint32 state = 7;
    for (char& byte : large) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    const QList<ZipEntryData> entries{{"qemdo.sqlite", large}};
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "not cancelled");
        const std::atomic<bool> cancel(cancelled);
        const ZipWriteResult written = archive::writeAesZip(entries, "secret", &cancel);
        EXPECT_EQ(written.cancelled, cancelled);
        EXPECT_EQ(written.failedStep.isEmpty(), !cancelled) << written.detail.constData();
        EXPECT_EQ(written.zip.isEmpty(), cancelled);
    }
}

}  // namespace
}  // namespace borvik
