/*
 * Tests how the window's place is saved, read back and judged usable. The file tests write
 * window.json in a temporary folder, through save() or by hand, and expect load() to give either
 * usable bounds or none. The last two tests call the checks directly: sanitize() for numbers out
 * of range or not finite, and isReachable() for bounds that no present screen can show.
 */
#include "core/desktop/window_bounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#endif

namespace borvik {
namespace {

class WindowBoundsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("support/window.json")); }
    // Must stay below `dir`, whose path its initialiser uses. The "support" folder does not exist
    // yet, so the first save() has to create it.
    WindowBounds bounds{dir.filePath(QStringLiteral("support/window.json"))};

    void writeFile(const QByteArray& text) {
        // QFile does not create missing folders, so opening the file would fail without this.
        QDir().mkpath(dir.filePath(QStringLiteral("support")));
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(WindowBoundsFileTest, savesRealsAndLoadsThemBack) {
    bounds.save(QRectF(120, 80, 1280, 800));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compares the exact bytes: whole numbers keep their ".0" and the keys stay in the order x, y,
    // w, h.
    EXPECT_EQ(file.readAll(), QByteArray(R"({"x":120.0,"y":80.0,"w":1280.0,"h":800.0})"));
    EXPECT_EQ(bounds.load(), QRectF(120, 80, 1280, 800));
}

TEST_F(WindowBoundsFileTest, readsFilesItDidNotWrite) {
    // One side under the minimum of 1000 x 650 resets both: 800 x 900 gives 1000 x 650, although
    // 900 was tall enough. A position or size out of range, by contrast, rejects the whole file.
    const struct {
        const char* what;
        QByteArray text;
        std::optional<QRectF> expected;
    } cases[] = {
        {"integers", R"({"x":10,"y":20,"w":1100,"h":700})", QRectF(10, 20, 1100, 700)},
        {"too small grows both sides", R"({"x":5,"y":6,"w":800,"h":900})", QRectF(5, 6, 1000, 650)},
        {"far left", R"({"x":-9000,"y":0,"w":1280,"h":800})", std::nullopt},
        {"far down", R"({"x":0,"y":16001,"w":1280,"h":800})", std::nullopt},
        {"x as text", R"({"x":"10","y":0,"w":1280,"h":800})", std::nullopt},
        {"missing h", R"({"x":10,"y":0,"w":1280})", std::nullopt},
        {"not an object", R"([10,0,1280,800])", std::nullopt},
        {"not json", "x=10", std::nullopt},
        {"empty", "", std::nullopt},
        {"absurd width", R"({"x":0,"y":0,"w":1e300,"h":800})", std::nullopt},
        {"huge height", R"({"x":0,"y":0,"w":1280,"h":90000})", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same WindowBounds object reads each text in turn, so load() must go to the file
        // again and not keep an earlier result.
        writeFile(c.text);
        EXPECT_EQ(bounds.load(), c.expected) << c.what;
    }
}

TEST_F(WindowBoundsFileTest, noFileGivesNone) { EXPECT_EQ(bounds.load(), std::nullopt); }

TEST_F(WindowBoundsFileTest, readsOnlySmallRegularFiles) {
    // Each of these would have exhausted memory, blocked start-up or been
    // taken for a saved place.
    const QByteArray valid = R"({"x":10,"y":20,"w":1100,"h":700})";
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so the
    // kind of file must be checked before its content is read.
    const struct {
        const char* what;
        std::function<void(const QString& path)> make;
    } cases[] = {
        {"link to an endless device", [](const QString& p) { QFile::link(QStringLiteral("/dev/zero"), p); }},
#if defined(Q_OS_UNIX)
        {"FIFO nobody writes to", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }},
#endif
        {"folder", [](const QString& p) { QDir().mkpath(p); }},
        {"valid bounds padded past 4 KiB",
         [&](const QString& p) {
             QFile file(p);
             file.open(QIODevice::WriteOnly);
             // The text before the blanks is valid, so size alone must turn it down: the 5000
             // blanks already exceed 4096 bytes.
             file.write(valid + QByteArray(5000, ' '));
         }},
    };
    for (const auto& c : cases) {
        // A new folder per case, since a link, FIFO or directory left at the path would get in the
        // way of the next one.
        QTemporaryDir caseDir;
        const QString path = caseDir.filePath(QStringLiteral("window.json"));
        c.make(path);
        // Guards against a case passing just because its file was not made. exists() follows
        // links, so a link whose target is absent needs the second check.
        ASSERT_TRUE(QFileInfo::exists(path) || QFileInfo(path).isSymLink()) << c.what;
        EXPECT_EQ(WindowBounds(path).load(), std::nullopt) << c.what;
    }
    // The counterpart to the padded case: the same text with 100 blanks stays under the limit and
    // loads, so blanks as such are no reason to refuse.
    writeFile(valid + QByteArray(100, ' '));
    EXPECT_EQ(bounds.load(), QRectF(10, 20, 1100, 700)) << "a small file with trailing blanks";
}

TEST_F(WindowBoundsFileTest, aFailedSaveLeavesTheOldFile) {
    bounds.save(QRectF(1, 2, 1200, 700));
    // This path treats the existing window.json as a folder, so the save cannot succeed. It must
    // neither throw nor damage the file it runs into.
    WindowBounds unwritable(dir.filePath(QStringLiteral("support/window.json/inside")));
    unwritable.save(QRectF(3, 4, 1300, 900));
    EXPECT_EQ(bounds.load(), QRectF(1, 2, 1200, 700));
}

TEST(WindowBoundsTest, sanitizeRejectsWhatIsNotFinite) {
    // Comparisons with NaN are false, so a check that merely looks for values below or above a
    // limit would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(WindowBounds::sanitize(QRectF(nan, 0, 1280, 800)), std::nullopt);
    EXPECT_EQ(WindowBounds::sanitize(QRectF(0, inf, 1280, 800)), std::nullopt);
    EXPECT_EQ(WindowBounds::sanitize(QRectF(0, 0, nan, 800)), std::nullopt);
    EXPECT_EQ(WindowBounds::sanitize(QRectF(0, 0, 1280, -inf)), std::nullopt);
    // The limits themselves are allowed: -8000 and 16000 pass, while the file test above refuses
    // 16001.
    EXPECT_EQ(WindowBounds::sanitize(QRectF(-8000, 16000, 1280, 800)), QRectF(-8000, 16000, 1280, 800));
}

TEST(WindowBoundsTest, reachableOnlyWhenTheTopStripIsOnAScreen) {
    // Two screens side by side, the second starting at x = 1920, so a window at x = 2000 lies
    // wholly on it.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    EXPECT_TRUE(WindowBounds::isReachable(QRectF(100, 100, 1280, 800), screens));
    EXPECT_TRUE(WindowBounds::isReachable(QRectF(2000, 50, 1000, 650), screens)) << "second screen";
    EXPECT_FALSE(WindowBounds::isReachable(QRectF(5000, 100, 1280, 800), screens)) << "right of all";
    // The window spans y from -700 to 100, so its lowest 100 pixels are on the screen. That is not
    // enough, because its title bar could not be grabbed.
    EXPECT_FALSE(WindowBounds::isReachable(QRectF(100, -700, 1280, 800), screens)) << "title bar above";
    EXPECT_FALSE(WindowBounds::isReachable(QRectF(1860, 2000, 1280, 800), screens));
    // Without screens nothing is reachable, so saved bounds are not used.
    EXPECT_FALSE(WindowBounds::isReachable(QRectF(100, 100, 1280, 800), {}));
}

}  // namespace
}  // namespace borvik
