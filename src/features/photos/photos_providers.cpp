/*
 * Keeps the app background, the profile photo and the item photos in the settings store, with
 * pictures as Base64 text. The two controllers restore their state asynchronously when made; a
 * change updates memory and notifies first, then writes. Each counts its changes so that a slow
 * restore cannot overwrite a newer choice. Item photos work the other way round: the store is
 * written first, then the item's provider is invalidated and reads it again.
 */
#include "features/photos/photos_providers.h"

#include "core/utils/async_step.h"
#include "data/local/settings_store.h"
#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"

#include <QPointer>

namespace borvik {

namespace {

// This key tells which background holds, either a "color:" value or the word "image". The picture
// itself lies under the second key and counts only while the first says "image".
const QString kBackgroundKey = QStringLiteral("pref_background");
const QString kBackgroundImageKey = QStringLiteral("pref_background_image");
const QString kColorPrefix = QStringLiteral("color:");

QString profileKey(const QString& userId) { return QStringLiteral("pref_pp_") + userId; }
QString itemPhotoKey(const QString& itemId) { return QStringLiteral("pref_photo_") + itemId; }

// Standard Base64 with padding, or none for text that is not.
std::optional<QByteArray> fromBase64(const QString& text) {
    // Strict decoding fails the whole text on one stray character; Qt's default would skip it and
    // return damaged bytes. Text that decodes to zero bytes also counts as none.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

}  // namespace

QString backgroundColorValue(const QColor& color) {
    // Opaque red becomes "color:ffff0000". An alpha of 0x0a loses its leading zero, as in
    // "color:a112233", which still parses back to the same number.
    return kColorPrefix + QString::number(color.rgba(), 16);
}

std::optional<QColor> parseBackgroundColor(const QString& value) {
    if (!value.startsWith(kColorPrefix)) return std::nullopt;
    bool ok = false;
    const QString hex = value.mid(kColorPrefix.size());
    // Digits that need more than 32 bits, such as "1ffff0000", clear ok and are refused, not cut
    // short.
    const quint32 argb = hex.toUInt(&ok, 16);
    if (!ok || hex.isEmpty()) return std::nullopt;
    return QColor::fromRgba(argb);
}

BackgroundController::BackgroundController(std::shared_ptr<SettingsStore> store) : m_store(std::move(store)) {
    restore();
}

void BackgroundController::replace(AppBackground background) {
    // The setters all pass through here, and this count is how restore() learns that it is late.
    // restore() writes m_state itself and leaves the count alone.
    ++m_changes;
    m_state = std::move(background);
    Q_EMIT changed();
}

void BackgroundController::restore() {
    if (!m_store) return;
    // Example: the read starts at count 0, the user picks a colour and the count becomes 1, then
    // the read lands, sees 0 against 1 and is dropped. The second read, for the picture, checks
    // against the same number.
    const quint64 at = m_changes;
    // The reads finish later, when the controller may be gone, so the callbacks test this pointer
    // before using it.
    QPointer<BackgroundController> self(this);
    auto store = m_store;
    // A failed read keeps the default: the background is a nicety.
    thenOn(store->read(kBackgroundKey), this, [self, store, at](QFuture<std::optional<QString>> read) {
        std::optional<QString> value;
        try {
            value = read.result();
        } catch (...) {
            return;
        }
        if (!self || self->m_changes != at || !value) return;
        if (const std::optional<QColor> color = parseBackgroundColor(*value)) {
            self->m_state = {color, std::nullopt};
            Q_EMIT self->changed();
        } else if (*value == QLatin1String("image")) {
            // The picture is read only when the first key asks for it. If it is missing or not
            // valid Base64, the default background stays.
            thenOn(store->read(kBackgroundImageKey), self, [self, at](QFuture<std::optional<QString>> image) {
                try {
                    const std::optional<QString> text = image.result();
                    const std::optional<QByteArray> png = text ? fromBase64(*text) : std::nullopt;
                    if (!self || self->m_changes != at || !png) return;
                    self->m_state = {std::nullopt, png};
                    Q_EMIT self->changed();
                } catch (...) {
                }
            });
        }
    });
}

QFuture<void> BackgroundController::setColor(const QColor& color) {
    replace({color, std::nullopt});
    auto store = m_store;
    // The choice is written before the picture is removed. If the second step fails, the stored
    // colour still holds and the leftover picture is ignored.
    return unwrapOn(andThen(store->write(kBackgroundKey, backgroundColorValue(color)),
                            [store] { return store->remove(kBackgroundImageKey); }),
                    nullptr);
}

QFuture<bool> BackgroundController::setImage(const QByteArray& png) {
    replace({std::nullopt, png});
    auto store = m_store;
    // The opposite order to setColor(): the picture goes in first, so the word "image" is written
    // only once there is a picture to find.
    QFuture<void> written = unwrapOn(andThen(store->write(kBackgroundImageKey, QString::fromLatin1(png.toBase64())),
                                             [store] { return store->write(kBackgroundKey, QStringLiteral("image")); }),
                                     nullptr);
    return andThen(written, [](QFuture<void> written) {
        try {
            // Rethrows a failed write, which becomes false here. The new background stays on
            // screen either way.
            written.waitForFinished();
            return true;
        } catch (...) {
            return false;
        }
    });
}

QFuture<void> BackgroundController::clear() {
    replace({});
    auto store = m_store;
    // Without the first key restore() stops early, so a picture left behind by a failed second
    // step does no harm.
    return unwrapOn(andThen(store->remove(kBackgroundKey), [store] { return store->remove(kBackgroundImageKey); }),
                    nullptr);
}

ProfilePhotoController::ProfilePhotoController(std::shared_ptr<SettingsStore> store, std::optional<QString> userId)
    : m_store(std::move(store)), m_userId(std::move(userId)) {
    if (!m_store || !m_userId) return;
    QPointer<ProfilePhotoController> self(this);
    thenOn(m_store->read(profileKey(*m_userId)), this, [self](QFuture<std::optional<QString>> read) {
        try {
            const std::optional<QString> text = read.result();
            const std::optional<QByteArray> png = text ? fromBase64(*text) : std::nullopt;
            // The only restore starts in the constructor, at count 0, so any other number means
            // the photo was set or removed meanwhile.
            if (!self || self->m_changes != 0 || !png) return;
            self->m_state = png;
            Q_EMIT self->changed();
        } catch (...) {
            // The photo stays none when the store cannot be read.
        }
    });
}

QFuture<void> ProfilePhotoController::set(const QByteArray& png) {
    // Returns before touching the state, so without a user no photo is shown that could not be
    // stored.
    if (!m_userId || !m_store) return QtFuture::makeReadyFuture();
    ++m_changes;
    m_state = png;
    Q_EMIT changed();
    return m_store->write(profileKey(*m_userId), QString::fromLatin1(png.toBase64()));
}

QFuture<void> ProfilePhotoController::remove() {
    // Unlike set(), this clears the photo and notifies even when there is no user or store to
    // write to.
    ++m_changes;
    m_state.reset();
    Q_EMIT changed();
    if (!m_userId || !m_store) return QtFuture::makeReadyFuture();
    return m_store->remove(profileKey(*m_userId));
}

const Provider<BackgroundController> backgroundProvider("background", [](Ref& ref) {
    return std::make_shared<BackgroundController>(ref.watch(settingsStoreProvider));
});

const Provider<ProfilePhotoController> profilePhotoProvider("profilePhoto", [](Ref& ref) {
    std::optional<QString> userId;
    // Watching the session is what gets a new controller made when the user changes. Signed out,
    // the id stays empty and the controller holds no photo.
    if (const std::optional<Session> session = *ref.watch(currentSessionProvider)) userId = session->user.id;
    return std::make_shared<ProfilePhotoController>(ref.watch(settingsStoreProvider), userId);
});

const ProviderFamily<QString, AsyncController<std::optional<QByteArray>>> itemPhotoProvider(
    "itemPhoto", [](Ref& ref, const QString& itemId) {
        auto controller = std::make_shared<AsyncController<std::optional<QByteArray>>>();
        controller->load(ref, andThen(ref.watch(settingsStoreProvider)->read(itemPhotoKey(itemId)),
                                      [](const std::optional<QString>& text) -> std::optional<QByteArray> {
                                          return text ? fromBase64(*text) : std::nullopt;
                                      }));
        return controller;
    });

namespace {

// Reads the item's photo again once `written` is over, then passes on how it went.
QFuture<void> rereadItemPhotoAfter(ProviderContainer& container, const QString& itemId, QFuture<void> written) {
    QPointer<ProviderContainer> guard(&container);
    return thenOn(written, &container, [guard, itemId](QFuture<void> done) {
        // Invalidating comes before waitForFinished() because that call throws after a failed
        // write, and the photo must be read again in that case too. The guard covers a container
        // that is gone by then.
        if (guard) guard->invalidate(itemPhotoProvider(itemId));
        done.waitForFinished();  // rethrows a failed write
    });
}

}  // namespace

QFuture<void> saveItemPhoto(ProviderContainer& container, const QString& itemId, const QByteArray& png) {
    return rereadItemPhotoAfter(
        container, itemId,
        container.read(settingsStoreProvider)->write(itemPhotoKey(itemId), QString::fromLatin1(png.toBase64())));
}

QFuture<void> removeItemPhoto(ProviderContainer& container, const QString& itemId) {
    return rereadItemPhotoAfter(container, itemId, container.read(settingsStoreProvider)->remove(itemPhotoKey(itemId)));
}

}  // namespace borvik

#include "moc_photos_providers.cpp"
