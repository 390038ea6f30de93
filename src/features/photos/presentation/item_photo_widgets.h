#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QPixmap>

#include <optional>

namespace borvik {

class AppButton;
class ProviderContainer;

// A round picture of a personal item: its photo filling the circle, or, with
// none, `icon` centred on `fill`. Follows the item's stored photo when given
// an item id; a pending photo is set by the caller.
class ItemPhotoCircle : public QAbstractButton {
    Q_OBJECT
public:
    ItemPhotoCircle(int radius, QPixmap icon, QColor fill, QWidget* parent = nullptr);
    void followItem(ProviderContainer& container, const QString& itemId);
    void setPhoto(const std::optional<QByteArray>& png);
    bool showsPhoto() const { return !m_photo.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_radius;
    QPixmap m_icon;
    QColor m_fill;
    QImage m_photo;  // decoded once per change
};

/**
 * The photo block of a special day's form: a circle that picks a picture when
 * tapped and "Remove photo" under it while there is one. For a new item the
 * picture waits as the pending photo until the item is saved; for a stored
 * item each pick and removal is stored at once, Save or not.
 */
class ItemPhotoBlock : public QWidget {
    Q_OBJECT
public:
    // `itemId` none: a new item, nothing stored yet.
    ItemPhotoBlock(ProviderContainer& container, std::optional<QString> itemId, QWidget* parent = nullptr);

    const std::optional<QByteArray>& pending() const { return m_pending; }
    ItemPhotoCircle* circle() const { return m_circle; }
    AppButton* removeButton() const { return m_remove; }
    void pick();
    void removePhoto();

private:
    void refresh();

    ProviderContainer& m_container;
    std::optional<QString> m_itemId;
    std::optional<QByteArray> m_pending;
    ItemPhotoCircle* m_circle;
    AppButton* m_remove;
};

}  // namespace borvik
