#pragma once

#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "features/photos/photo_routines.h"

#include <QByteArray>
#include <QColor>
#include <QFuture>

#include <optional>

namespace borvik {

class SettingsStore;

// The chosen app background: a colour, a picture (PNG bytes), or neither
// (the default: nothing painted). Never both.
struct AppBackground {
    std::optional<QColor> color;
    std::optional<QByteArray> image;

    bool isDefault() const { return !color && !image; }
    bool operator==(const AppBackground& other) const = default;
};

// The stored form of a background colour: "color:" and its ARGB value in
// lower-case hexadecimal without leading zeros; and back (none for text that
// is not one).
QString backgroundColorValue(const QColor& color);
std::optional<QColor> parseBackgroundColor(const QString& value);

// The widths pictures are stored at.
inline constexpr int kProfilePhotoWidth = 320;
inline constexpr int kBackgroundWidth = 1080;
inline constexpr int kItemPhotoWidth = 240;

/**
 * The app background of this device. Starts as the default, then restores
 * the stored choice once; each change shows first and is written after.
 */
class BackgroundController : public StateNotifier {
    Q_OBJECT
public:
    explicit BackgroundController(std::shared_ptr<SettingsStore> store);
    const AppBackground& state() const { return m_state; }

    QFuture<void> setColor(const QColor& color);
    // A picture already shrunk to PNG; completes with whether it was stored.
    QFuture<bool> setImage(const QByteArray& png);
    QFuture<void> clear();

private:
    void restore();
    void replace(AppBackground background);

    std::shared_ptr<SettingsStore> m_store;
    AppBackground m_state;
    quint64 m_changes = 0;  // a restore that lands after a change leaves it alone
};

/**
 * The signed-in user's photo (PNG bytes or none), kept per user on this
 * device. Made again when the signed-in user changes, so nobody sees the
 * previous user's photo.
 */
class ProfilePhotoController : public StateNotifier {
    Q_OBJECT
public:
    ProfilePhotoController(std::shared_ptr<SettingsStore> store, std::optional<QString> userId);
    const std::optional<QByteArray>& state() const { return m_state; }

    // Nothing without a signed-in user.
    QFuture<void> set(const QByteArray& png);
    QFuture<void> remove();

private:
    std::shared_ptr<SettingsStore> m_store;
    std::optional<QString> m_userId;
    std::optional<QByteArray> m_state;
    quint64 m_changes = 0;
};

extern const Provider<BackgroundController> backgroundProvider;

// The stored photo of one personal item (PNG bytes), or none; text that is no
// Base64 reads as none. Read once per item id until saveItemPhoto or
// removeItemPhoto makes it read again.
extern const ProviderFamily<QString, AsyncController<std::optional<QByteArray>>> itemPhotoProvider;

// An item's photo, kept on this device under its id. Each completes once the
// settings store has it, and the item's holder then reads it again (also when
// the write failed, so the screen shows what is really stored).
QFuture<void> saveItemPhoto(ProviderContainer& container, const QString& itemId, const QByteArray& png);
QFuture<void> removeItemPhoto(ProviderContainer& container, const QString& itemId);
extern const Provider<ProfilePhotoController> profilePhotoProvider;

}  // namespace borvik
