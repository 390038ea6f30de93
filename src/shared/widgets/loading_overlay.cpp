/*
 * Dims a child widget and shows a spinner card over it while loading is on. The child fills the
 * layout; the cover is its sibling outside that layout, so setLoading and resizeEvent both set its
 * geometry by hand. Showing the cover also raises it and may take the keyboard focus from the
 * child.
 */
#include "shared/widgets/loading_overlay.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/progress_spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace borvik {

namespace {

// The cover: scrim over everything, a surface card in the middle.
class Cover : public QWidget {
public:
    explicit Cover(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);  // keeps keys away from the covered child
        auto* outer = new QVBoxLayout(this);
        m_card = new QWidget(this);
        auto* cardLayout = new QHBoxLayout(m_card);
        cardLayout->setContentsMargins(24, 20, 24, 20);
        cardLayout->addWidget(new ProgressSpinner(22, 2.5, m_card));
        outer->addWidget(m_card, 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor scrim = c.scrim;
        // Replaces the theme colour's own alpha, so the scheme's value has no effect on the
        // opacity.
        scrim.setAlphaF(0.32f);
        p.fillRect(rect(), scrim);
        QPainterPath card;
        // Drawn here, behind m_card: a parent paints before its children, so the spinner lands on
        // top.
        card.addRoundedRect(QRectF(m_card->geometry()), 16, 16);
        p.fillPath(card, c.surface);
    }
    // An ignored mouse, wheel or key event would go on to the parent widgets; accepting ends it
    // here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void keyPressEvent(QKeyEvent* e) override { e->accept(); }

private:
    QWidget* m_card;
};

}  // namespace

LoadingOverlay::LoadingOverlay(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_cover = new Cover(this);
    m_cover->hide();
}

void LoadingOverlay::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    m_cover->setGeometry(rect());
    m_cover->setVisible(loading);
    if (loading) {
        m_cover->raise();
        // Focus held elsewhere in the window stays put; with no focus widget the test is false.
        if (m_child->isAncestorOf(QApplication::focusWidget())) m_cover->setFocus();
    }
}

void LoadingOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_cover->setGeometry(rect());
}

}  // namespace borvik

#include "moc_loading_overlay.cpp"
