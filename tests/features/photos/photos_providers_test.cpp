#include "data/local/app_database.h"
#include "data/local/settings_store.h"
#include "features/auth/session_providers.h"
#include "features/photos/photos_providers.h"
#include "features/root/root_providers.h"
#include "shared/widget_test_support.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The photo holders over a private in-memory settings store.
class PhotoHolders : public ::testing::Test {
protected:
    std::shared_ptr<AppDatabase> db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(*db);
    std::shared_ptr<AsyncController<std::optional<Session>>> auth =
        std::make_shared<AsyncController<std::optional<Session>>>();
    std::unique_ptr<ProviderContainer> container;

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
    std::optional<QString> stored(const QString& key) {
        auto read = store->read(key);
        read.waitForFinished();
        return read.result();
    }
    void write(const QString& key, const QString& value) { store->write(key, value).waitForFinished(); }
    // The background once its restore has run.
    AppBackground restored() {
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
    const QByteArray png("\x89PNG-bytes");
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
    background->setImage(QByteArray("png")).waitForFinished();
    EXPECT_EQ(stored(QStringLiteral("pref_background")), QStringLiteral("image"));
    background->setColor(QColor::fromRgba(0xFF10B981)).waitForFinished();
    EXPECT_EQ(background->state(), (AppBackground{QColor::fromRgba(0xFF10B981), std::nullopt}));
    EXPECT_EQ(stored(QStringLiteral("pref_background")), QStringLiteral("color:ff10b981"));
    EXPECT_EQ(stored(QStringLiteral("pref_background_image")), std::nullopt);
    background->clear().waitForFinished();
    EXPECT_TRUE(background->state().isDefault());
    EXPECT_EQ(stored(QStringLiteral("pref_background")), std::nullopt);
}

TEST_F(PhotoHolders, theProfilePhotoBelongsToTheSignedInUser) {
    start();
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
    auth->setValue(std::optional<Session>());
    Session first;
    first.user.id = QStringLiteral("u1");
    auth->setValue(first);
    auto photo = container->read(profilePhotoProvider);
    stored(QStringLiteral("pref_pp_u1"));
    testing::settle();
    EXPECT_EQ(photo->state(), QByteArray("png-of-u1"));
}

}  // namespace
}  // namespace borvik
