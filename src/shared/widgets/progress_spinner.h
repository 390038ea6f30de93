#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace borvik {

// An indeterminate circular progress indicator. It turns only while visible.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ProgressSpinner(int diameter = 20, qreal stroke = 2.5, QWidget* parent = nullptr);

    // An invalid colour (the default) follows the theme's primary colour.
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    int m_angle = 0;
    QTimer m_timer;
};

}  // namespace borvik
