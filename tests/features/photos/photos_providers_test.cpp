/*
 * Runs the photo and background holders against a real settings store in an in-memory database,
 * with the signed-in session set by hand. Each test goes both ways: it writes raw settings and
 * looks at the holder's state, or acts through a holder and reads the raw settings back. The store
 * and the session controller outlive a container, so calling start() again acts like a new run of
 * the program over the same settings. Much of the work finishes later on the UI thread, which is
 * why the helpers run the event loop before states are compared.
 */
#include "data/local/app_database.h"
#include "data/local/settings_store.h"
#include "features/auth/session_providers.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/photo_widgets.h"
#include "features/root/root_providers.h"
#include "shared/widget_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The photo holders over a private in-memory settings store.
class PhotoHolders : public ::testing::Test {
protected:
    // The order of these members matters: the store is built on the database, and the container,
    // declared last, is destroyed first, while what its holders use is still there.
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(*db);
    std::shared_ptr<AsyncController<std::optional<Session>>> auth =
        std::make_shared<AsyncController<std::optional<Session>>>();
    std::unique_ptr<ProviderContainer> container;

    // The holders' steps go on on the UI thread: the event loop runs while
    // a test waits for one.
    static void spunUntilDone(QFuture<void> future) {
        // A failed assertion leaves only this helper, not the test that called it. Once the future
        // is finished, waitForFinished() no longer blocks, but it rethrows an exception stored in
        // it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
        future.waitForFinished();
    }
    static void spunUntilDone(QFuture<bool> future) { spunUntilDone(QFuture<void>(future)); }

    // Without an id the session is empty, which means signed out. The session is set before the
    // container exists, so holders find it settled at their first read. A second call replaces the
    // container and with it the holders' state.
    void start(std::optional<QString> userId = std::nullopt) {
        std::optional<Session> session;
        if (userId) {
            session.emplace();
            session->user.id = *userId;
        }
        auth->setValue(session);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue(databaseProvider, db), overrideWithValue(settingsStoreProvider, store),
            overrideWithValue(authControllerProvider, auth)});
    }
    // Goes past the holders to the store itself; a key that is absent gives nullopt.
    std::optional<QString> stored(const QString& key) {
        auto read = store->read(key);
        read.waitForFinished();
        return read.result();
    }
    void write(const QString& key, const QString& value) { store->write(key, value).waitForFinished(); }
    // The background once its restore has run.
    AppBackground restored() {
        // Reading the provider creates the holder and sets its restore going. Two rounds follow
        // because a picture sits under a second key: its read may begin only after the answer to
        // the first has been handled on the UI thread.
        auto controller = container->read(backgroundProvider);
        store->read(QStringLiteral("pref_background_image")).waitForFinished();
        testing::settle();
        store->read(QStringLiteral("pref_background_image")).waitForFinished();
        testing::settle();
        return controller->state();
    }
};

TEST_F(PhotoHolders, aStoredBackgroundIsRestoredOnlyWhenItReads) {
    struct Case {
        const char* what;
        QString background;
        std::optional<QString> image;
        AppBackground expected;
    };
    // Not a picture that could be decoded. The expected state holds these very bytes, so a restore
    // only undoes the Base64 and does not look at the image.
    const QByteArray png("\x89PNG-bytes");
    // The colour text is alpha, red, green, blue: ff 10 b9 81. Each value that cannot be used ends
    // in the default background, not in an error.
    const Case cases[] = {
        {"a colour", QStringLiteral("color:ff10b981"), std::nullopt, {QColor::fromRgba(0xFF10B981), std::nullopt}},
        {"not hexadecimal", QStringLiteral("color:green"), std::nullopt, {}},
        {"a picture", QStringLiteral("image"), QString::fromLatin1(png.toBase64()), {std::nullopt, png}},
        {"a picture that is missing", QStringLiteral("image"), std::nullopt, {}},
        {"a picture that is no Base64", QStringLiteral("image"), QStringLiteral("***"), {}},
        {"anything else", QStringLiteral("sky"), std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one store. Without this the picture written by the third row would still
        // be there for the fourth, which needs it missing.
        store->remove(QStringLiteral("pref_background_image")).waitForFinished();
        write(QStringLiteral("pref_background"), c.background);
        if (c.image) write(QStringLiteral("pref_background_image"), *c.image);
        start();
        EXPECT_EQ(restored(), c.expected);
    }
}

TEST_F(PhotoHolders, aColourAfterAPictureRemovesThePicture) {
    start();
    auto background = container->read(backgroundProvider);
    // A picture takes two settings: the word "image" under the background key and the Base64 text
    // under the image key. The steps below check that both follow the next choice.
    spunUntilDone(background->setImage(QByteArray("png")));
    EXPECT_EQ(stored(QStringLiteral("pref_background")), QStringLiteral("image"));
    spunUntilDone(background->setColor(QColor::fromRgba(0xFF10B981)));
    EXPECT_EQ(background->state(), (AppBackground{QColor::fromRgba(0xFF10B981), std::nullopt}));
    EXPECT_EQ(stored(QStringLiteral("pref_background")), QStringLiteral("color:ff10b981"));
    // The picture's own key has to go as well, or its text would stay in the settings with nothing
    // pointing to it.
    EXPECT_EQ(stored(QStringLiteral("pref_background_image")), std::nullopt);
    spunUntilDone(background->clear());
    EXPECT_TRUE(background->state().isDefault());
    EXPECT_EQ(stored(QStringLiteral("pref_background")), std::nullopt);
}

// An item's photo reads what is stored under its id and reads again after
// each save and removal; text that is no Base64 reads as no photo.
TEST_F(PhotoHolders, anItemPhotoFollowsSavesAndRemovals) {
    start();
    QObject follower;  // keeps the holders while the test reads them
    const auto photoOf = [&](const QString& id) -> std::optional<QByteArray> {
        const auto& holder = itemPhotoProvider(id);
        // Following the same holder again on later calls is intended: each call must see the
        // holder alive and then wait out the loading that a save or removal starts.
        container->listen(holder, &follower, [] {});
        EXPECT_TRUE(testing::waitUntil([&] { return !container->read(holder)->state().isLoading(); }));
        // A failed load counts as no photo here, the same as an empty one.
        return container->read(holder)->state().valueOr(std::nullopt);
    };
    const auto finish = [](QFuture<void> done) {
        ASSERT_TRUE(testing::waitUntil([&] { return done.isFinished(); }));
        done.waitForFinished();  // a failed write throws here
    };
    write(QStringLiteral("pref_photo_bad"), QStringLiteral("***"));
    EXPECT_EQ(photoOf(QStringLiteral("bad")), std::nullopt);
    EXPECT_EQ(photoOf(QStringLiteral("i1")), std::nullopt);

    finish(saveItemPhoto(*container, QStringLiteral("i1"), QByteArray("png-1")));
    EXPECT_EQ(stored(QStringLiteral("pref_photo_i1")), QString::fromLatin1(QByteArray("png-1").toBase64()));
    EXPECT_EQ(photoOf(QStringLiteral("i1")), QByteArray("png-1"));
    // The second save is the harder case: the holder already has a value for this id and must drop
    // "png-1" rather than go on serving it.
    finish(saveItemPhoto(*container, QStringLiteral("i1"), QByteArray("png-2")));
    EXPECT_EQ(photoOf(QStringLiteral("i1")), QByteArray("png-2"));
    finish(removeItemPhoto(*container, QStringLiteral("i1")));
    EXPECT_EQ(stored(QStringLiteral("pref_photo_i1")), std::nullopt);
    EXPECT_EQ(photoOf(QStringLiteral("i1")), std::nullopt);
}

TEST_F(PhotoHolders, theProfilePhotoBelongsToTheSignedInUser) {
    start();
    // With nobody signed in, setting a photo must leave no trace: not in the state, and not under
    // the bare key prefix that an empty id would produce.
    container->read(profilePhotoProvider)->set(QByteArray("png")).waitForFinished();
    EXPECT_FALSE(container->read(profilePhotoProvider)->state());  // signed out: nothing
    EXPECT_EQ(stored(QStringLiteral("pref_pp_")), std::nullopt);

    start(QStringLiteral("u1"));
    container->read(profilePhotoProvider)->set(QByteArray("png-of-u1")).waitForFinished();
    EXPECT_EQ(stored(QStringLiteral("pref_pp_u1")), QString::fromLatin1(QByteArray("png-of-u1").toBase64()));

    // Another user signs in: never the previous user's photo.
    Session other;
    other.user.id = QStringLiteral("u2");
    auth->setValue(other);
    testing::settle();
    EXPECT_FALSE(container->read(profilePhotoProvider)->state());
    // Signs out and back in as the first user. That user's photo has to come from the store again,
    // since the state was empty for the second user.
    auth->setValue(std::optional<Session>());
    Session first;
    first.user.id = QStringLiteral("u1");
    auth->setValue(first);
    auto photo = container->read(profilePhotoProvider);
    // The answer is not needed. Waiting for a read of the same key gives the holder's own read
    // time to finish before its continuation runs in settle().
    stored(QStringLiteral("pref_pp_u1"));
    testing::settle();
    EXPECT_EQ(photo->state(), QByteArray("png-of-u1"));
}

// The avatar keeps a photo inside its circle, whatever its shape: a picture
// one pixel wide (as a 1 x 2000 one is stored) once came out as a square of
// garbage, drawn past the circle.
TEST_F(PhotoHolders, theAvatarDrawsAThinPhotoInsideItsCircle) {
    start(QStringLiteral("u1"));
    const QColor green(0x10, 0xb9, 0x81);
    QImage thin(1, 640, QImage::Format_RGB32);
    thin.fill(green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(thin.save(&buffer, "PNG"));
    container->read(profilePhotoProvider)->set(png).waitForFinished();

    QWidget window;
    window.setStyleSheet(QStringLiteral("background: white;"));
    // Owned by the window, which is a local and so goes before the fixture's container that the
    // avatar uses.
    auto* avatar = new ProfileAvatar(*container, 38, &window);
    window.resize(120, 120);
    window.show();
    ASSERT_TRUE(testing::waitUntil([&] { return avatar->showsPhoto(); }));
    const QImage shot = avatar->grab().toImage();
    const auto near = [](QColor a, QColor b) {
        // Allows a difference of up to 7 in each channel, so that smoothing and scaling do not
        // fail the comparison.
        return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
    };
    // In a 38 pixel shot the centre is (19, 19) and the radius 19. The point (19, 4) is 15 away
    // and must be green, so the photo fills the circle almost to its top; (1, 1) is about 25 away
    // and must not be.
    const QPoint centre(shot.width() / 2, shot.height() / 2);
    EXPECT_TRUE(near(shot.pixelColor(centre), green)) << shot.pixelColor(centre).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(centre.x(), 4), green));
    EXPECT_FALSE(near(shot.pixelColor(1, 1), green)) << "drawn outside the circle";
}

}  // namespace
}  // namespace borvik
