#include "shared/widgets/overlay_route.h"

#include "core/router/app_navigator.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/enter_presses_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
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

namespace {

// A dialog in a window of its own (a file dialog) leaves no window of the app
// active when it closes without a window manager, and under one the
// window it goes back to may not be the one it was opened over: keys would
// go nowhere until a click. The window it was opened over is made active
// again, unless another window of the app already is.
class WindowBackAfterDialog : public QObject {
public:
    explicit WindowBackAfterDialog(QWidget* host) : QObject(host), m_host(host) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() != QEvent::Show && event->type() != QEvent::Hide) || !watched->isWidgetType()) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || !dialog->parentWidget()) return false;
        QPointer<QWidget> window = m_host->window();
        if (dialog->parentWidget()->window() != window) return false;
        if (event->type() == QEvent::Show) {
            QWidget* had = QApplication::focusWidget();
            m_before = had && had->window() == window ? had : window->focusWidget();
            return false;
        }
        QPointer<QWidget> before = m_before;
        QTimer::singleShot(0, this, [window, before] {
            if (!window || !window->isVisible()) return;
            QWidget* active = QApplication::activeWindow();
            if (!active || !active->isVisible()) window->activateWindow();
            // What had the keyboard gets it back, unless what the dialog led
            // to (a question about the chosen file) has taken it since.
            QWidget* now = QApplication::focusWidget();
            OverlayRoute* opened = now && now->isVisible() ? OverlayRoute::of(now) : nullptr;
            const bool taken = opened && !(before && opened->isAncestorOf(before));
            if (!taken && before && before->isVisible() && before->focusPolicy() != Qt::NoFocus) {
                before->setFocus(Qt::OtherFocusReason);
            }
        });
        return false;
    }

private:
    QWidget* m_host;
    QPointer<QWidget> m_before;
};

bool canTakeKeyboard(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

}  // namespace

void OverlayHost::mark(QWidget* host) {
    if (host->property(kHostProperty).toBool()) return;
    host->setProperty(kHostProperty, true);
    new WindowBackAfterDialog(host);
}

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
    // The keyboard returns to this window's widget that had it: a dialog
    // window that just closed (a file dialog) may still hold the app's focus.
    QWidget* had = QApplication::focusWidget();
    if (!had || had->window() != host->window()) had = host->window()->focusWidget();
    route->rememberReturnPlace(had);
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
    m_focusWatch = FocusWatch(this, [this](QWidget*, QWidget* now) {
        if (now && now != this && isAncestorOf(now)) m_keyboardInside = now;
        keepKeyboardInFront(now);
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

bool OverlayRoute::isInFront() const {
    if (m_closed || !isVisible()) return false;
    const QList<OverlayRoute*> routes = openOn(m_host);
    return !routes.isEmpty() && routes.last() == this;
}

void OverlayRoute::keepKeyboardInFront(QWidget* now) {
    if (!isInFront()) return;
    if (now) {
        // Nothing behind the scrim takes keys while the route is open: not
        // a page the window gives the keyboard back to, nor the sidebar.
        if (now != this && !isAncestorOf(now) && m_host && m_host->isAncestorOf(now)) takeKeyboard();
        return;
    }
    // Left nowhere (a field of the route went): back into the route.
    QTimer::singleShot(0, this, [this] {
        QWidget* focus = window()->focusWidget();
        if (isInFront() && isActiveWindow() && !(canTakeKeyboard(focus) && isAncestorOf(focus))) takeKeyboard();
    });
}

void OverlayRoute::takeKeyboard() {
    if (canTakeKeyboard(m_keyboardInside)) {
        m_keyboardInside->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* proxy = m_content->focusProxy();
    if (canTakeKeyboard(proxy)) {
        if (qobject_cast<QAbstractButton*>(proxy)) focusWithRing(proxy);
        else proxy->setFocus(Qt::OtherFocusReason);
        return;
    }
    setFocus(Qt::OtherFocusReason);
}

QWidget* OverlayRoute::returnPlace() const {
    if (canTakeKeyboard(m_returnFocus)) return m_returnFocus;
    // The row that opened the route was rebuilt while it was open (the
    // profile's e-mail line once the e-mail is added): its successor.
    if (m_returnPage && !m_returnName.isEmpty()) {
        for (QWidget* w : m_returnPage->findChildren<QWidget*>(m_returnName)) {
            if (canTakeKeyboard(w) && w->focusPolicy() != Qt::NoFocus) return w;
        }
    }
    return nullptr;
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
    // keyboard after this. Never left behind on the hidden route: the
    // widget that had it, else the page in front takes it.
    AppNavigator* navigator = nullptr;
    if (m_host) {
        navigator = qobject_cast<AppNavigator*>(m_host.data());
        if (!navigator) navigator = m_host->findChild<AppNavigator*>();
    }
    if (QWidget* back = returnPlace()) {
        back->setFocus(Qt::OtherFocusReason);
    } else if (navigator) {
        navigator->placeKeyboard();
    } else if (m_host && m_host->isVisible()) {
        m_host->setFocus(Qt::OtherFocusReason);
    }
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

void OverlayRoute::rememberReturnPlace(QWidget* focus) {
    m_returnFocus = focus;
    if (!focus) return;
    m_returnName = focus->objectName();
    for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget()) {
        if (w->property("page").toBool()) {
            m_returnPage = w;
            break;
        }
    }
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
