/*
 * Shows an available update as a painted, clickable card and keeps it in step with
 * updateInfoProvider. The constructor lays out empty labels and connects render() to the provider,
 * the language and the theme. render() alone decides whether the card is visible and fills in its
 * icon, texts and link. A click reaches activate(), which opens the link stored by the last render
 * that had an offer.
 */
#include "features/account/presentation/update_banner.h"

#include "core/theme/app_theme.h"
#include "features/account/update_check_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/account_texts.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/service_link.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace borvik {

UpdateBanner::UpdateBanner(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("updateBanner"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(28, 12, 28, 12);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = makeLabel(QString(), "titleSmall", this);
    m_subtitle = makeLabel(QString(), "bodySmall", this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    m_container.listen(updateInfoProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &UpdateBanner::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &UpdateBanner::render);
    // The labels are still empty and the visibility undecided, so the first render runs here
    // instead of waiting for a change.
    render();
}

QString UpdateBanner::title() const { return m_title->text(); }
QString UpdateBanner::subtitle() const { return m_subtitle->text(); }

void UpdateBanner::render() {
    std::optional<UpdateInfo> info;
    try {
        const auto& state = m_container.read(updateInfoProvider)->state();
        // A value held over while a new check loads does not count. A settled value can itself be
        // an empty optional, which hides the card just the same.
        if (state.hasValue() && !state.isLoading()) info = *state.value();
    } catch (...) {
        // The check is silent: a client that cannot be made shows no banner.
    }
    setVisible(info.has_value());
    if (!info) return;
    m_url = info->url;
    const ThemeData& theme = AppTheme::current();
    // The pixmap has the theme's colour and the screen's pixel ratio baked in, so it is made anew
    // on each render.
    m_icon->setPixmap(frameIconPixmap(FrameIcon::restore, 24, theme.colors.primary, devicePixelRatioF()));
    m_title->setText(texts::account::updateAvailable().arg(info->version));
    m_subtitle->setText(info->notes.value_or(texts::account::tapToDownload()));
    // Setting the labels repaints only them; the card behind them takes its colour in paintEvent
    // and needs its own repaint after a theme change.
    update();
}

void UpdateBanner::activate() {
    if (!m_url.isEmpty()) openServiceLink(this, m_container, m_url);
}

void UpdateBanner::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the widget, so a press can be called off by dragging away
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
}

void UpdateBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().colors.primaryContainer);
    // The card is inset by 16 and 4 from the widget's edges, while the layout's margins are 28 and
    // 12, which leaves 12 and 8 of padding around the content. Change the two together.
    p.drawRoundedRect(QRectF(rect()).adjusted(16, 4, -16, -4), 12, 12);
}

}  // namespace borvik

#include "moc_update_banner.cpp"
