/*
 * Builds a list row from an optional icon, a title, a subtitle, a trailing widget and a chevron,
 * and makes it clickable once it has an action. Clicks and keys both end in activate, while
 * setAction also decides on the cursor, the focus and the highlight. Icons are pixmaps with their
 * colour drawn in, so a change of theme, tone or tint goes through refreshIcons. The two helpers
 * at the end make the divider and heading that go between rows.
 */
#include "shared/widgets/frame_tile.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/wrap_label.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

namespace borvik {

FrameTile::FrameTile(std::optional<FrameIcon> icon, const QString& title, QWidget* parent)
    : QWidget(parent), m_icon(icon) {
    setAttribute(Qt::WA_Hover);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 16, 8);
    m_row->setSpacing(16);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(24, 24);
    // A hidden label takes no room in the layout: texts start at 16 + 24 + 16 = 56 px with an icon
    // and at 16 px without.
    m_iconLabel->setVisible(icon.has_value());
    m_row->addWidget(m_iconLabel);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Rows carry a shop's, a user's or a customer's own words: plain text.
    // A list of rows asks each row's texts their height many times a layout:
    // the labels remember it.
    m_title = new WrapLabel(title, this);
    m_title->setProperty("textStyle", textStyleName(TextStyleRole::bodyLarge));
    m_subtitle = new WrapLabel({}, this);
    m_subtitle->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_subtitle->hide();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    m_chevronLabel = new QLabel(this);
    m_chevronLabel->setFixedSize(20, 20);
    m_chevronLabel->hide();
    m_row->addWidget(m_chevronLabel);
    setMinimumHeight(56);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &FrameTile::refreshIcons);
    refreshIcons();
}

void FrameTile::setTitle(const QString& title) { m_title->setText(title); }
QString FrameTile::title() const { return m_title->text(); }

void FrameTile::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}
QString FrameTile::subtitle() const { return m_subtitle->text(); }

void FrameTile::setSubtitleColor(const QColor& color) {
    // An invalid colour clears the row's own style, which brings the theme's subtitle colour back.
    m_subtitle->setStyleSheet(color.isValid() ? QStringLiteral("color: %1;").arg(color.name()) : QString());
}

void FrameTile::setTrailing(QWidget* trailing) {
    // Deleted later, not at once, because the call may come from a signal of that very widget.
    if (m_trailing) m_trailing->deleteLater();
    m_trailing = trailing;
    // The chevron is the last item, hidden or not, so count - 1 puts the widget just before it:
    // with icon, texts and chevron the count is 3 and it goes in at 2.
    if (trailing) m_row->insertWidget(m_row->count() - 1, trailing);
}

void FrameTile::setLeading(QWidget* leading) {
    m_iconLabel->hide();
    m_row->insertWidget(0, leading);
}

// The chevron is a sign and no more; the row answers clicks through setAction.
void FrameTile::setChevron(bool chevron) {
    m_chevron = chevron;
    m_chevronLabel->setVisible(chevron);
}

void FrameTile::setTone(Tone tone) {
    m_tone = tone;
    m_title->setProperty("tone", tone == Tone::error ? QStringLiteral("error") : QString());
    // Style sheet rules that test a property are not applied again when it changes, so the label
    // is polished anew.
    m_title->style()->unpolish(m_title);
    m_title->style()->polish(m_title);
    refreshIcons();
}

// A function rather than a colour, since it is called at each refresh and can follow the theme.
void FrameTile::setIconTint(std::function<QColor()> tint) {
    m_tint = std::move(tint);
    refreshIcons();
}

// An empty action turns the row back into plain text: no hand cursor, no Tab stop, no highlight.
void FrameTile::setAction(std::function<void()> action) {
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_action ? Qt::StrongFocus : Qt::NoFocus);
}

void FrameTile::activate() {
    if (m_action) runGuarded(QStringLiteral("row ") + m_title->text(), m_action);
}

void FrameTile::refreshIcons() {
    const ThemeData& theme = AppTheme::current();
    // A tint wins over the tone, so an error row with a tint keeps the tint on its icon and shows
    // the error in its title.
    const QColor iconColor = m_tint                   ? m_tint()
                             : m_tone == Tone::error ? theme.colors.error
                                                     : theme.colors.onSurfaceVariant;
    const qreal dpr = devicePixelRatioF();
    if (m_icon) m_iconLabel->setPixmap(frameIconPixmap(*m_icon, 24, iconColor, dpr));
    m_chevronLabel->setPixmap(frameIconPixmap(FrameIcon::chevron, 20, theme.colors.onSurfaceVariant, dpr));
}

void FrameTile::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the row before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) activate();
    QWidget::mouseReleaseEvent(event);
}

void FrameTile::keyPressEvent(QKeyEvent* event) {
    // Without an action the keys go on to the base class, and so to the parent.
    if (m_action && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FrameTile::paintEvent(QPaintEvent*) {
    if (!m_action || (!m_hover && !hasFocus())) return;
    QColor hover = AppTheme::current().colors.onSurface;
    // At 6 % the colour tints what lies beneath; the child labels are painted afterwards, on top
    // of it.
    hover.setAlphaF(0.06);
    QPainter(this).fillRect(rect(), hover);
}

void FrameTile::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void FrameTile::changeEvent(QEvent* event) {
    // Qt also sends EnabledChange when a parent is switched, so rows in a disabled page dim too.
    QWidget::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // A row whose screen is not there yet reads as unavailable.
    if (isEnabled()) {
        // The widget owns its effect, and setting another one or null deletes the old.
        setGraphicsEffect(nullptr);
    } else {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.45);
        setGraphicsEffect(dim);
    }
}

void FrameTile::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

QWidget* makeFrameDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    // Set before the line is first polished, so it needs no second polish as setTone does.
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    return line;
}

QLabel* makeFrameHeading(const QString& text, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    heading->setProperty("textStyle", textStyleName(TextStyleRole::titleSmall));
    heading->setProperty("tone", QStringLiteral("primary"));
    // The left margin of 16 matches the rows' own, so headings line up with them.
    heading->setContentsMargins(16, 12, 16, 4);
    return heading;
}

}  // namespace borvik

#include "moc_frame_tile.cpp"
