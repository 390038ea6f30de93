#include "shared/widgets/overlay_route.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/enter_presses_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace borvik {

namespace {
const char* const kHostProperty = "borvikOverlayHost";
constexpr int kSheetMaxWidth = 640;
constexpr int kSheetTopGap = 48;
constexpr int kDialogMaxWidth = 560;
constexpr int kDialogMargin = 24;
}  // namespace

void OverlayHost::mark(QWidget* host) { host->setProperty(kHostProperty, true); }

QWidget* OverlayHost::hostFor(QWidget* anchor) {
    for (QWidget* w = anchor; w; w = w->parentWidget()) {
        if (w->property(kHostProperty).toBool()) return w;
    }
    return anchor ? anchor->window() : nullptr;
}

OverlayRoute* OverlayRoute::open(QWidget* anchor, QWidget* content, Kind kind) {
    QWidget* host = OverlayHost::hostFor(anchor);
    if (!host) {
        // Nowhere to show it: the content goes, and the caller hears "closed".
        delete content;
        return nullptr;
    }
    auto* route = new OverlayRoute(host, content, kind);
    route->m_returnFocus = QApplication::focusWidget();
    route->show();
    route->raise();
    // Keys reach the route (Escape) from wherever the focus sits inside it.
    // A field that wants the keyboard takes it now, before the route returns:
    // keys typed right after the sheet opens (an amount, a phone) go into it,
    // never to the route in between.
    AppTextField* first = nullptr;
    for (AppTextField* field : content->findChildren<AppTextField*>()) {
        if (field->autofocus() && field->isVisibleTo(route)) {
            first = field;
            break;
        }
    }
    if (auto* self = qobject_cast<AppTextField*>(content); self && self->autofocus()) first = self;
    // Content that gave the keyboard to its own first place as it was shown
    // (a calendar) keeps it; anything else has the route take it, so Escape
    // works at once, however the route was opened.
    QWidget* inside = route->window()->focusWidget();
    if (first) {
        first->takeAutofocusNow();
    } else if (!inside || !route->isAncestorOf(inside)) {
        // Content that names where its keys go (a result whose one action is
        // "Close") has them there, so Enter answers at once.
        QWidget* proxy = content->focusProxy();
        if (proxy && proxy->isVisibleTo(route) && proxy->isEnabled()) {
            // The button Enter will press shows its ring, however the route
            // was opened.
            if (qobject_cast<QAbstractButton*>(proxy)) focusWithRing(proxy);
            else proxy->setFocus(Qt::OtherFocusReason);
        } else {
            route->setFocus(Qt::OtherFocusReason);
        }
    }
    return route;
}

OverlayRoute::OverlayRoute(QWidget* host, QWidget* content, Kind kind)
    : QWidget(host), m_host(host), m_content(content), m_kind(kind) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new QFrame(this);
    m_panel->setProperty("overlayPanel", kind == Kind::dialog ? "dialog" : "sheet");
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    host->installEventFilter(this);
    m_panel->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now)) m_keyboardInside = now;
    });
    setGeometry(host->rect());
    layoutPanel();
}

OverlayRoute::~OverlayRoute() {
    // A route torn down with its host still answers its caller.
    if (!m_closed && m_resultHandler) m_resultHandler(std::any());
}

OverlayRoute* OverlayRoute::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* route = qobject_cast<OverlayRoute*>(const_cast<QWidget*>(w))) return route;
    }
    return nullptr;
}

QList<OverlayRoute*> OverlayRoute::openOn(QWidget* host) {
    QList<OverlayRoute*> routes;
    if (!host) return routes;
    for (QObject* child : host->children()) {
        if (auto* route = qobject_cast<OverlayRoute*>(child); route && !route->m_closed) routes.append(route);
    }
    return routes;
}

void OverlayRoute::finish(std::any result) { close(std::move(result)); }

bool OverlayRoute::dismiss() {
    if (m_closed) return false;
    if (m_popGuard && !m_popGuard()) return false;
    close(std::any());
    return true;
}

void OverlayRoute::requestDismiss() {
    if (m_closed) return;
    if (m_dismissRequest) m_dismissRequest();
    else dismiss();
}

void OverlayRoute::close(std::any result) {
    if (m_closed) return;
    m_closed = true;
    hide();
    // Before the caller hears the result: a route it opens next takes the
    // keyboard after this.
    QWidget* back = m_returnFocus && m_returnFocus->isVisible() ? m_returnFocus.data() : m_host.data();
    if (back && back->isVisible()) back->setFocus(Qt::OtherFocusReason);
    if (m_resultHandler) m_resultHandler(result);
    Q_EMIT closed();
    deleteLater();
}

void OverlayRoute::layoutPanel() {
    const QRect area = rect();
    if (m_kind == Kind::sheet) {
        const int width = qMin(area.width(), kSheetMaxWidth);
        const int maxHeight = qMax(0, area.height() - kSheetTopGap);
        int height = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
        height = qBound(qMin(m_panel->minimumSizeHint().height(), maxHeight), height, maxHeight);
        m_panel->setGeometry((area.width() - width) / 2, area.height() - height, width, height);
    } else {
        // Content that fixes its own width (a picker) gets a panel of that
        // width, so it is not left-aligned inside a wider frame.
        const int width = std::min({area.width() - 2 * kDialogMargin, kDialogMaxWidth, m_content->maximumWidth()});
        const int maxHeight = qMax(0, area.height() - 2 * kDialogMargin);
        int height = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(width) : m_panel->sizeHint().height();
        height = qMin(height, maxHeight);
        m_panel->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
    }
}

bool OverlayRoute::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize) {
        setGeometry(m_host->rect());
        layoutPanel();
    }
    if (event->type() == QEvent::LayoutRequest && watched == m_panel) layoutPanel();
    return QWidget::eventFilter(watched, event);
}

void OverlayRoute::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor scrim = AppTheme::current().colors.scrim;
    scrim.setAlphaF(0.32f);
    p.fillRect(rect(), scrim);
}

void OverlayRoute::mousePressEvent(QMouseEvent* event) {
    if (!m_panel->geometry().contains(event->position().toPoint())) requestDismiss();
    event->accept();
}

void OverlayRoute::focusInEvent(QFocusEvent* event) {
    // A click on what takes no keyboard (a label, a gap, a header that opens
    // more fields) lands here, the first widget up that takes clicks: the
    // field being typed in keeps the keyboard, so Enter still saves from it.
    if (event->reason() == Qt::MouseFocusReason && m_keyboardInside && m_keyboardInside->isEnabled() &&
        m_keyboardInside->isVisible()) {
        m_keyboardInside->setFocus(Qt::MouseFocusReason);
        return;
    }
    QWidget::focusInEvent(event);
}

bool OverlayRoute::focusNextPrevChild(bool next) {
    QList<QWidget*> candidates;
    for (QWidget* w : findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this) && !w->focusProxy()) {
            candidates.append(w);
        }
    }
    if (candidates.isEmpty()) return true;
    // Walk Qt's focus chain from the focused widget, keeping to the route.
    QWidget* current = QApplication::focusWidget();
    if (!current || !isAncestorOf(current)) {
        candidates.first()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    QWidget* w = current;
    for (int guard = 0; guard < 10000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (w == current) break;
        if (candidates.contains(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void OverlayRoute::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        requestDismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace borvik

#include "moc_overlay_route.cpp"
