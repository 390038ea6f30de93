#pragma once

#include <QFuture>
#include <QImage>
#include <QWidget>

class QAbstractButton;
class QPainter;

namespace borvik {

class AppButton;
class ProviderContainer;

// Draws `image` over `area`, scaled to cover it and cropped to it.
void drawCovering(QPainter& p, const QRectF& area, const QImage& image);

// The colour a background colour gives the pages: the theme's surface blended
// towards it, more so in a dark theme.
QColor backgroundTint(const QColor& surface, const QColor& chosen, bool dark);

// Paints the chosen background behind `child` (every page, sheet and dialog);
// with the default it paints nothing and the pages keep their own background.
class BackgroundLayer : public QWidget {
    Q_OBJECT
public:
    BackgroundLayer(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ProviderContainer& m_container;
    QImage m_image;  // decoded once per change, not per frame
    bool m_painting = false;
};

// The round avatar of the signed-in user: the photo, else the initials of the
// full name, else a person icon.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    ProfileAvatar(ProviderContainer& container, int radius, QWidget* parent = nullptr);
    // What it shows now: the initials, or empty for the photo or the icon.
    QString initials() const { return m_initials; }
    bool showsPhoto() const { return !m_photo.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    ProviderContainer& m_container;
    int m_radius;
    QImage m_photo;
    QString m_initials;
};

// The chooser of the app background: "Default", eight colours and a photo
// from the gallery. It stays open after each choice, so the effect shows
// behind it at once.
class BackgroundSheet : public QWidget {
    Q_OBJECT
public:
    static void show(QWidget* anchor, ProviderContainer& container);
    explicit BackgroundSheet(ProviderContainer& container);

    // The swatches: "Default" first, then the colours.
    QList<QAbstractButton*> swatches() const;
    AppButton* photoButton() const { return m_photo; }

private:
    void refresh();

    ProviderContainer& m_container;
    QList<QAbstractButton*> m_swatches;
    AppButton* m_photo;
};

// The profile header's photo choice: "Choose from gallery" and, with a photo
// stored, "Remove photo".
void changeProfilePhoto(QWidget* anchor, ProviderContainer& container);

}  // namespace borvik
