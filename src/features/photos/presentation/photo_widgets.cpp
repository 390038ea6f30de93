/*
 * Paints the chosen app background and the user's avatar, and builds the sheets that change them.
 * The choosers only write to the providers; the layer, the avatar and the background sheet listen
 * to these and bring themselves up to date. Pictures are decoded when a provider changes and kept
 * as images, while theme colours are read at each paint, so a theme change needs no more than a
 * repaint. drawCovering is shared by all the picture painting.
 */
#include "features/photos/presentation/photo_widgets.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "features/auth/session_providers.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/photo_picker.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/photos_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

namespace {

// Kept with full alpha, because BackgroundSheet::refresh() finds the chosen swatch by comparing
// all four channels. A stored colour that is no longer in this list marks no swatch.
const QRgb kSwatchColors[] = {0xFF6366F1, 0xFF0EA5E9, 0xFF10B981, 0xFF84CC16,
                              0xFFF59E0B, 0xFFF97316, 0xFFEC4899, 0xFF8B5CF6};

// Moves each channel linearly from `from` (amount 0) to `to` (amount 1). Alpha is not blended: the
// result is opaque.
QColor blend(const QColor& from, const QColor& to, double amount) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

// A round colour swatch; "Default" carries the blocked sign.
class Swatch : public QAbstractButton {
public:
    Swatch(std::optional<QColor> color, QWidget* parent) : QAbstractButton(parent), m_color(color) {
        setFixedSize(44, 44);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        if (!color) setAccessibleName(texts::photos::defaultBackground());
        else setAccessibleName(color->name(QColor::HexArgb));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeData& theme = AppTheme::current();
        const QRectF circle = QRectF(rect()).adjusted(4, 4, -4, -4);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color.value_or(theme.colors.surface));
        p.drawEllipse(circle);
        if (!m_color) {
            p.setPen(QPen(theme.colors.onSurfaceVariant, 2));
            // The sign is 16 across inside the 36 wide circle. Its ring meets the diagonal about
            // 2.3 in from the corner, so a stroke inset by 3 ends just within the ring.
            const QRectF sign = circle.adjusted(10, 10, -10, -10);
            p.drawEllipse(sign);
            p.drawLine(sign.topLeft() + QPointF(3, 3), sign.bottomRight() - QPointF(3, 3));
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(isChecked() ? QPen(theme.colors.primary, 3) : QPen(theme.colors.outlineVariant, 1));
        // The ring lies 1.5 outside the circle, so the 3 wide pen of a checked swatch reaches 3
        // out and stays within the margin of 4.
        p.drawEllipse(circle.adjusted(-1.5, -1.5, 1.5, 1.5));
    }

private:
    std::optional<QColor> m_color;
};

// The chosen background; the default when it cannot be had (no database yet).
AppBackground currentBackground(ProviderContainer& container) {
    try {
        return container.read(backgroundProvider)->state();
    } catch (...) {
        return {};
    }
}

}  // namespace

// Draws `image` over `area`, scaled to cover it and cropped to it. The crop
// is taken from the picture, so nothing is drawn outside `area`: a clip of
// its own would replace the caller's (the avatar's circle), and a thin
// picture enlarged whole reaches sizes the raster engine draws as garbage.
void drawCovering(QPainter& p, const QRectF& area, const QImage& image) {
    // Finds the largest rectangle of the area's shape that fits in the picture, then centres it.
    // For an area of 80 by 80 and a picture of 400 by 300 the crop is 300 by 300, taken from x =
    // 50.
    const QSizeF crop = area.size().scaled(QSizeF(image.size()), Qt::KeepAspectRatio);
    const QRectF source(QPointF((image.width() - crop.width()) / 2, (image.height() - crop.height()) / 2), crop);
    p.drawImage(area, image, source);
}

// In a light theme a surface channel of 1.0 and a chosen channel of 0.0 give 0.84; in a dark theme
// the same pair gives 0.78.
QColor backgroundTint(const QColor& surface, const QColor& chosen, bool dark) {
    return blend(surface, chosen, dark ? 0.22 : 0.16);
}

// ---- the layer ----------------------------------------------------------------

BackgroundLayer::BackgroundLayer(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("backgroundLayer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_container.listen(backgroundProvider, this, [this] { follow(); });
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, [this] { update(); });
    follow();
}

// Brings the cached picture and the pages' style sheet in line with the provider; the colour is
// not cached but read again in paintEvent().
void BackgroundLayer::follow() {
    const AppBackground background = currentBackground(m_container);
    if (background.image) {
        // Kept on screen while a new picture loads: replaced only once decoded.
        QImage decoded = QImage::fromData(*background.image, "PNG");
        if (!decoded.isNull()) m_image = std::move(decoded);
    } else {
        // A colour or the default drops the old picture, so it cannot reappear under a picture
        // chosen later.
        m_image = QImage();
    }
    const bool painting = !background.isDefault();
    // Setting a style sheet restyles the whole widget tree below, so it is done only when painting
    // starts or stops, not on a change from one colour to another.
    if (painting != m_painting) {
        m_painting = painting;
        // The pages paint their own background; over a chosen one they let it through.
        setStyleSheet(painting ? QStringLiteral("QWidget[page=\"true\"] { background: transparent; }") : QString());
    }
    update();
}

void BackgroundLayer::paintEvent(QPaintEvent*) {
    const AppBackground background = currentBackground(m_container);
    if (background.isDefault()) return;
    QPainter p(this);
    const ThemeData& theme = AppTheme::current();
    // A colour takes precedence: with one set, neither the picture nor the veil is drawn.
    if (background.color) {
        p.fillRect(rect(), backgroundTint(theme.colors.surface, *background.color, theme.isDark()));
        return;
    }
    if (!m_image.isNull()) drawCovering(p, rect(), m_image);
    QColor veil = theme.colors.surface;
    // The veil lets 18 % of the picture through in a dark theme and 22 % in a light one. While no
    // picture has been decoded, the veil is all that is painted.
    veil.setAlphaF(theme.isDark() ? 0.82f : 0.78f);
    p.fillRect(rect(), veil);
}

// ---- the avatar ---------------------------------------------------------------

ProfileAvatar::ProfileAvatar(ProviderContainer& container, int radius, QWidget* parent)
    : QWidget(parent), m_container(container), m_radius(radius) {
    setObjectName(QStringLiteral("profileAvatar"));
    setFixedSize(2 * radius, 2 * radius);
    // Both the photo and the session decide what is shown, so a change in either one recomputes
    // the whole choice.
    m_container.listen(profilePhotoProvider, this, [this] { follow(); });
    m_container.listen(currentSessionProvider, this, [this] { follow(); });
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, [this] { update(); });
    follow();
}

// Starts from nothing each time, so a removed photo or the initials of a previous session cannot
// linger. Initials are worked out only without a usable photo, which is why initials() is empty
// while one shows.
void ProfileAvatar::follow() {
    m_photo = QImage();
    m_initials.clear();
    try {
        const std::optional<QByteArray> photo = m_container.read(profilePhotoProvider)->state();
        if (photo) m_photo = QImage::fromData(*photo, "PNG");
    } catch (...) {
        // No settings store yet: the initials stand in.
    }
    if (m_photo.isNull()) {
        if (const std::optional<Session> session = *m_container.read(currentSessionProvider)) {
            // A name made only of blanks counts as none, which leads to the person icon.
            if (!session->user.fullName.trimmed().isEmpty()) m_initials = initialsOf(session->user.fullName);
        }
    }
    update();
}

void ProfileAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData& theme = AppTheme::current();
    const QRectF circle(0, 0, 2.0 * m_radius, 2.0 * m_radius);
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    if (!m_photo.isNull()) {
        // Shows through wherever the PNG is transparent.
        p.fillRect(circle, theme.colors.surfaceContainerHighest);
        drawCovering(p, circle, m_photo);
        return;
    }
    p.fillRect(circle, theme.colors.primaryContainer);
    p.setPen(theme.colors.onPrimaryContainer);
    if (!m_initials.isEmpty()) {
        QFont font = this->font();
        font.setBold(true);
        // Radius 20 gives 14 pixels. The floor of 1 matters for a tiny radius, where the cast
        // would give 0, a size QFont does not accept.
        font.setPixelSize(std::max(1, int(m_radius * 0.7)));
        p.setFont(font);
        p.drawText(circle, Qt::AlignCenter, m_initials);
    } else {
        // A person: head and shoulders, as large as the radius.
        const QPointF c = circle.center();
        // With radius 40, r is 20: the head spans from 18 above the centre down to it, the
        // shoulders from 2 to 18 below. drawChord counts in sixteenths of a degree, and 0 to 180
        // degrees is the upper half of the ellipse.
        const double r = m_radius / 2.0;
        p.setBrush(theme.colors.onPrimaryContainer);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(c.x(), c.y() - r * 0.45), r * 0.45, r * 0.45);
        p.drawChord(QRectF(c.x() - r, c.y() + r * 0.1, 2 * r, 1.6 * r), 0, 180 * 16);
    }
}

// ---- the chooser --------------------------------------------------------------

void BackgroundSheet::show(QWidget* anchor, ProviderContainer& container) {
    OverlayRoute::open(anchor, new BackgroundSheet(container), OverlayRoute::Kind::sheet);
}

BackgroundSheet::BackgroundSheet(ProviderContainer& container) : m_container(container) {
    setObjectName(QStringLiteral("backgroundSheet"));
    QVBoxLayout* column = FormSheet::fill(this);
    column->addWidget(new SheetHandle(texts::photos::background()));
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    // The clicks reach the container through this pointer, so it has to outlive the sheet.
    ProviderContainer* root = &container;
    // The empty choice comes first, which fixes the numbering refresh() uses: swatch 0 is the
    // default and swatch i stands for kSwatchColors[i - 1].
    std::vector<std::optional<QColor>> choices{std::nullopt};
    for (QRgb rgb : kSwatchColors) choices.push_back(QColor::fromRgba(rgb));
    for (size_t i = 0; i < choices.size(); ++i) {
        auto* swatch = new Swatch(choices[i], this);
        const std::optional<QColor> color = choices[i];
        connect(swatch, &QAbstractButton::clicked, this, [root, color] {
            auto background = root->read(backgroundProvider);
            if (color) background->setColor(*color);
            else background->clear();
        });
        grid->addWidget(swatch, 0, int(i));
        m_swatches.append(swatch);
    }
    // The empty column after the last swatch takes up the spare width, which keeps the swatches
    // together at the start of the row.
    grid->setColumnStretch(int(choices.size()), 1);
    column->addLayout(grid);
    m_photo = new AppButton(texts::photos::photoFromGallery(), this);
    m_photo->setObjectName(QStringLiteral("photoFromGallery"));
    m_photo->setVariant(AppButton::Variant::outlined);
    m_photo->setAction([this, root] {
        // The plain `this` holds here because pickPhotoThen calls back only while its anchor, the
        // sheet itself, lives. Storing the picture is a second wait, so that step takes a QPointer
        // of its own.
        pickPhotoThen(this, kBackgroundWidth, [this, root](const QByteArray& png) {
            QPointer<BackgroundSheet> self(this);
            thenOn(root->read(backgroundProvider)->setImage(png), this, [self](bool stored) {
                if (!stored && self) AppSnackbar::info(self, texts::photos::couldNotOpen());
            });
        });
    });
    column->addWidget(m_photo);
    m_container.listen(backgroundProvider, this, [this] { refresh(); });
    refresh();
}

QList<QAbstractButton*> BackgroundSheet::swatches() const { return m_swatches; }

// Marks the swatch from the provider's state rather than from the click, so a change made
// elsewhere shows too. Without a colour, as with a picture, none of the colour swatches is
// checked.
void BackgroundSheet::refresh() {
    const AppBackground background = currentBackground(m_container);
    m_swatches[0]->setChecked(background.isDefault());
    for (int i = 1; i < m_swatches.size(); ++i) {
        m_swatches[i]->setChecked(background.color && background.color->rgba() == kSwatchColors[i - 1]);
    }
}

// ---- the profile photo choice ---------------------------------------------------

void changeProfilePhoto(QWidget* anchor, ProviderContainer& container) {
    ProviderContainer* root = &container;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("profilePhotoSheet"));
    QVBoxLayout* column = FormSheet::fill(sheet);
    column->addWidget(new SheetHandle(texts::photos::changePhoto()));
    QPointer<QWidget> guard(anchor);
    auto* pick = new FrameTile(FrameIcon::camera, texts::photos::chooseFromGallery(), sheet);
    pick->setObjectName(QStringLiteral("choosePhoto"));
    pick->setAction([sheet, guard, root] {
        // The sheet closes before the picker opens, so the picker is anchored to the screen below
        // it. `sheet` must not be used after this line.
        if (OverlayRoute* route = OverlayRoute::of(sheet)) route->finish(true);
        if (!guard) return;
        pickPhotoThen(guard, kProfilePhotoWidth, [root](const QByteArray& png) {
            root->read(profilePhotoProvider)->set(png);
        });
    });
    column->addWidget(pick);
    // Looked up once while the sheet is built; the row does not follow later changes.
    if (root->read(profilePhotoProvider)->state()) {
        auto* remove = new FrameTile(FrameIcon::bin, texts::photos::removePhoto(), sheet);
        remove->setObjectName(QStringLiteral("removePhoto"));
        remove->setAction([sheet, root] {
            if (OverlayRoute* route = OverlayRoute::of(sheet)) route->finish(true);
            root->read(profilePhotoProvider)->remove();
        });
        column->addWidget(remove);
    }
    OverlayRoute::open(anchor, sheet, OverlayRoute::Kind::sheet);
}

}  // namespace borvik

#include "moc_photo_widgets.cpp"
