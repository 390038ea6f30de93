/*
 * Checks how the main window's opening options are worked out: with no saved rectangle it gets a
 * default size and is centred, while a saved one supplies the size and turns centring off.
 * Rectangles are written to a real file in a temporary directory and read back, and one that lies
 * off the screen counts as if nothing had been saved.
 */
#include "features/shell/app_startup.h"

#include "core/desktop/fake_platform.h"
#include "core/desktop/window_bounds.h"
#include "platform/window_manager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

TEST(StartupWindowTest, firstRunOpens1280By800CentredWithItsMinimumAndTitle) {
    const WindowOptions options = startupWindowOptions(std::nullopt);
    EXPECT_EQ(options.title, QStringLiteral("Borvik"));
    EXPECT_EQ(options.size, QSizeF(1280, 800));
    EXPECT_TRUE(options.center);
    EXPECT_EQ(options.minimumSize, QSizeF(1000, 650));
}

TEST(StartupWindowTest, savedBoundsGiveTheSizeAndNoCentring) {
    const WindowOptions options = startupWindowOptions(QRectF(40, 30, 1100, 700));
    EXPECT_EQ(options.size, QSizeF(1100, 700));
    EXPECT_FALSE(options.center);
    EXPECT_EQ(options.minimumSize, QSizeF(1000, 650));
}

TEST(StartupWindowTest, savedBoundsOffEveryScreenAreIgnored) {
    QTemporaryDir dir;
    testing::FakeEngineContext engine;  // no screen plug-in: the offscreen screen is used
    const QString path = dir.filePath(QStringLiteral("window.json"));
    WindowBounds(path).save(QRectF(20, 20, 1100, 700));
    EXPECT_EQ(savedWindowBounds(path, engine), QRectF(20, 20, 1100, 700));
    // A left edge at 15000 is far beyond the offscreen screen, so this rectangle is dropped
    // although its size matches the one accepted above.
    WindowBounds(path).save(QRectF(15000, 20, 1100, 700));
    EXPECT_EQ(savedWindowBounds(path, engine), std::nullopt);
    EXPECT_EQ(savedWindowBounds(dir.filePath(QStringLiteral("missing.json")), engine), std::nullopt);
}

TEST(StartupTest, withoutAnEngineContextTheAppDoesNotStart) { EXPECT_EQ(startBorvik(nullptr), 1); }

}  // namespace
}  // namespace borvik
