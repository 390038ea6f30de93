/*
 * Shows an item's photo in a round button and lets a form choose or remove it. The block works in
 * two modes, set by whether it was given an item id. With an id, picks and removals go to storage
 * and the circle is fed by its provider listener. Without one, the bytes stay in the block and
 * refresh() hands them to the circle. Saving is asynchronous, so the callbacks check a QPointer
 * before they touch the block.
 */
#include "features/photos/presentation/item_photo_widgets.h"

#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/photo_picker.h"
#include "features/photos/presentation/photo_widgets.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/photos_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/frame_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

ItemPhotoCircle::ItemPhotoCircle(int radius, QPixmap icon, QColor fill, QWidget* parent)
    : QAbstractButton(parent), m_radius(radius), m_icon(std::move(icon)), m_fill(std::move(fill)) {
    setFixedSize(radius * 2, radius * 2);
}

// The listener keeps the container and the provider by reference, so both must stay alive for as
// long as it can fire.
void ItemPhotoCircle::followItem(ProviderContainer& container, const QString& itemId) {
    const auto& holder = itemPhotoProvider(itemId);
    auto follow = [this, &container, &holder] {
        const auto& state = container.read(holder)->state();
        // While it reloads the last photo stays; a failed read shows none.
        if (state.hasValue()) setPhoto(*state.value());
        else if (state.hasError()) setPhoto(std::nullopt);
    };
    container.listen(holder, this, follow);
    follow();
}

void ItemPhotoCircle::setPhoto(const std::optional<QByteArray>& png) {
    // A null image stands for "no photo": absent bytes and bytes that do not decode as PNG both
    // end there, and showsPhoto() is false for both.
    m_photo = png ? QImage::fromData(*png, "PNG") : QImage();
    update();
}

void ItemPhotoCircle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, m_radius * 2, m_radius * 2);
    QPainterPath path;
    path.addEllipse(circle);
    p.setClipPath(path);
    if (!m_photo.isNull()) {
        drawCovering(p, circle, m_photo);
        return;
    }
    p.fillPath(path, m_fill);
    // The pixmap's size is in device pixels, the painter works in logical ones. A 56 pixel icon at
    // ratio 2 is 28 wide, so in a circle of 80 it starts at 26.
    const QSizeF icon = QSizeF(m_icon.size()) / m_icon.devicePixelRatio();
    p.drawPixmap(QPointF((circle.width() - icon.width()) / 2, (circle.height() - icon.height()) / 2), m_icon);
}

ItemPhotoBlock::ItemPhotoBlock(ProviderContainer& container, std::optional<QString> itemId, QWidget* parent)
    : QWidget(parent), m_container(container), m_itemId(std::move(itemId)) {
    setObjectName(QStringLiteral("itemPhotoBlock"));
    const ThemeData& theme = AppTheme::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_circle = new ItemPhotoCircle(40, frameIconPixmap(FrameIcon::camera, 28, theme.colors.onSurfaceVariant),
                                   theme.colors.surfaceContainerHighest, this);
    m_circle->setObjectName(QStringLiteral("itemPhoto"));
    m_circle->setCursor(Qt::PointingHandCursor);
    m_circle->setAccessibleName(texts::photos::chooseFromGallery());
    connect(m_circle, &QAbstractButton::clicked, this, &ItemPhotoBlock::pick);
    column->addWidget(m_circle, 0, Qt::AlignHCenter);
    m_remove = new AppButton(texts::photos::removeItemPhoto(), this);
    m_remove->setObjectName(QStringLiteral("removePhoto"));
    m_remove->setVariant(AppButton::Variant::text);
    m_remove->setAction([this] { removePhoto(); });
    column->addWidget(m_remove, 0, Qt::AlignHCenter);
    if (m_itemId) {
        // The circle subscribes before the block does, because refresh() asks the circle whether
        // it shows a photo and needs the updated answer.
        m_circle->followItem(m_container, *m_itemId);
        m_container.listen(itemPhotoProvider(*m_itemId), this, [this] { refresh(); });
    }
    refresh();
}

void ItemPhotoBlock::refresh() {
    // With an id the circle is left alone here: its own listener sets the photo, and pushing the
    // empty pending value would wipe it.
    if (!m_itemId) m_circle->setPhoto(m_pending);
    m_remove->setVisible(m_circle->showsPhoto());
}

void ItemPhotoBlock::pick() {
    QPointer<ItemPhotoBlock> self(this);
    pickPhotoThen(
        this, kItemPhotoWidth,
        [self](const QByteArray& png) {
            if (!self) return;
            if (!self->m_itemId) {
                self->m_pending = png;
                self->refresh();
                return;
            }
            // Only failure is handled. A stored change reaches the circle and the remove button
            // through their listeners, not from here.
            onFailedOn(saveItemPhoto(self->m_container, *self->m_itemId, png), self, [self](const std::exception& e) {
                if (self) AppSnackbar::error(self, ErrorPresentation::describeError(e, AppL10n::of().kind()));
            });
        },
        true);
}

void ItemPhotoBlock::removePhoto() {
    // Nothing is stored for a new item, so dropping the pending bytes is the whole removal.
    if (!m_itemId) {
        m_pending.reset();
        refresh();
        return;
    }
    QPointer<ItemPhotoBlock> self(this);
    onFailedOn(removeItemPhoto(m_container, *m_itemId), this, [self](const std::exception& e) {
        if (self) AppSnackbar::error(self, ErrorPresentation::describeError(e, AppL10n::of().kind()));
    });
}

}  // namespace borvik

#include "moc_item_photo_widgets.cpp"
