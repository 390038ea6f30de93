/*
 * Shows a short message at the bottom of the overlay host found for an anchor widget. A property
 * on the host remembers its current bar, so a new message replaces the old one. A bar belongs to
 * its host as a child, watches it to keep its place and stay on top, and deletes itself when its
 * timer runs out or dismiss() is called, so callers should not keep the returned pointer for long.
 */
#include "shared/widgets/app_snackbar.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/overlay_route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace borvik {

namespace {
const char* const kCurrentBarProperty = "borvikSnackbar";
constexpr int kMaxWidth = 560;
constexpr int kMargin = 16;
}  // namespace

AppSnackbar* AppSnackbar::error(QWidget* anchor, const QString& text) { return show(anchor, Tone::error, text); }
AppSnackbar* AppSnackbar::success(QWidget* anchor, const QString& text) {
    return show(anchor, Tone::success, text);
}
AppSnackbar* AppSnackbar::info(QWidget* anchor, const QString& text) { return show(anchor, Tone::info, text); }

// Null when there is no host or no current bar: an unset property reads as a null object, which
// the cast passes on.
AppSnackbar* AppSnackbar::visibleOn(QWidget* anchor) {
    QWidget* host = OverlayHost::hostFor(anchor);
    if (!host) return nullptr;
    return qobject_cast<AppSnackbar*>(host->property(kCurrentBarProperty).value<QObject*>());
}

AppSnackbar* AppSnackbar::show(QWidget* anchor, Tone tone, const QString& text) {
    QWidget* host = OverlayHost::hostFor(anchor);
    if (!host) return nullptr;
    // The old bar goes first, so that it clears the property before the new one is written there.
    if (AppSnackbar* previous = visibleOn(host)) previous->dismiss();
    auto* bar = new AppSnackbar(host, tone, text);
    host->setProperty(kCurrentBarProperty, QVariant::fromValue<QObject*>(bar));
    // Qualified because the static show of this class hides the inherited one.
    bar->QWidget::show();
    bar->raise();
    bar->m_timer.start();
    return bar;
}

// Errors stay for 6 seconds, twice as long as the other tones.
AppSnackbar::AppSnackbar(QWidget* host, Tone tone, const QString& text)
    : QWidget(host), m_host(host), m_tone(tone), m_text(text), m_durationMs(tone == Tone::error ? 6000 : 3000) {
    const ColorScheme& c = AppTheme::current().colors;
    // Error bars take the error container colours; the others the inverse of the surface.
    const QColor foreground = tone == Tone::error ? c.onErrorContainer : c.surface;
    const AppIcon icon = tone == Tone::error     ? AppIcon::errorOutline
                         : tone == Tone::success ? AppIcon::checkCircleOutline
                                                 : AppIcon::infoOutline;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    auto* iconLabel = new QLabel(this);
    iconLabel->setPixmap(appIconPixmap(icon, 20, foreground));
    iconLabel->setFixedSize(20, 20);
    auto* textLabel = new QLabel(text, this);
    textLabel->setTextFormat(Qt::PlainText);  // error texts may quote user input or a server
    textLabel->setWordWrap(true);
    textLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(foreground.name()));
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    layout->addWidget(textLabel, 1);

    m_timer.setSingleShot(true);
    m_timer.setInterval(m_durationMs);
    connect(&m_timer, &QTimer::timeout, this, &AppSnackbar::dismiss);
    host->installEventFilter(this);
    // Needs the filled layout, from which the height is worked out.
    place();
}

void AppSnackbar::dismiss() {
    m_timer.stop();
    // An old bar may be dismissed again before its deletion runs; it must not erase the entry of a
    // newer one.
    if (m_host && m_host->property(kCurrentBarProperty).value<QObject*>() == this) {
        m_host->setProperty(kCurrentBarProperty, QVariant());
    }
    hide();
    // Deferred, since this can run inside the signal of the bar's own timer.
    deleteLater();
}

void AppSnackbar::place() {
    if (!m_host) return;
    // A host 400 wide gives a bar of 368; one 1000 wide gives 560, starting at 220.
    const int width = qMin(m_host->width() - 2 * kMargin, kMaxWidth);
    // Wrapped text needs more height on a narrow bar; the size hint serves when the layout gives
    // no height for the width.
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((m_host->width() - width) / 2, m_host->height() - height - kMargin, width, height);
}

bool AppSnackbar::eventFilter(QObject* watched, QEvent* event) {
    // A child is announced while it is still being constructed, so the raise below is queued until
    // control returns to the event loop.
    if (watched == m_host && event->type() == QEvent::Resize) place();
    // Routes opened after the bar must not hide it.
    if (watched == m_host && event->type() == QEvent::ChildAdded) QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void AppSnackbar::paintEvent(QPaintEvent*) {
    const ColorScheme& c = AppTheme::current().colors;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    // These backgrounds pair with the foregrounds picked in the constructor; change both together
    // to keep the text readable.
    p.fillPath(path, m_tone == Tone::error ? c.errorContainer : c.onSurface);
}

}  // namespace borvik

#include "moc_app_snackbar.cpp"
