#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace borvik {

struct ThemeData;

// A circle with a customer's initial in the customer's colour.
class CustomerAvatar : public QWidget {
    Q_OBJECT
public:
    explicit CustomerAvatar(const QString& name = {}, int radius = 20, QWidget* parent = nullptr);

    void setName(const QString& name);

    // The first character (grapheme) of the trimmed name, upper-cased; "?" for none.
    static QString initialOf(const QString& name);
    // The palette colour picked by the sum of the name's UTF-16 units.
    static QColor colorOf(const QString& name);
    // The initial's colour on `theme`: the name's colour, or a light tint of
    // it on a dark surface.
    static QColor inkOf(const QString& name, const ThemeData& theme);
    // Paints an avatar into `rect` (for delegates of long lists).
    static void paint(QPainter& painter, const QRectF& rect, const QString& name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_radius;
};

}  // namespace borvik
