#include "shared/widgets/app_button.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/progress_spinner.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>

#include <cmath>

namespace borvik {

namespace {
constexpr int kHorizontalPadding = 24;
constexpr int kIconGap = 8;  // the style's gap between a push button's icon and its text
}

void AppButton::holdKeyboard() {
    // Qt hands the keyboard of a widget being disabled to the next one in the
    // tab order, which in a sheet or a dialog is often Cancel or the first
    // field: Enter pressed again would then throw the input away or wander
    // off. The nearest plain parent holds it instead: keys pressed while the
    // button loads do nothing there, and Escape still reaches the sheet.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (!w->focusProxy() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            if (w->hasFocus()) m_keyboardHeldBy = w;
            return;
        }
    }
}

int AppButton::iconRoom() const { return icon().isNull() ? 0 : iconSize().width() + kIconGap; }

AppButton::AppButton(const QString& label, QWidget* parent)
    : QPushButton(parent), m_label(label), m_spinner(new ProgressSpinner(20, 2.5, this)) {
    m_spinner->hide();
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action && !m_loading) m_action();
    });
    refresh();
}

void AppButton::setLabel(const QString& label) {
    m_label = label;
    updateGeometry();
    refresh();
}

void AppButton::setAction(std::function<void()> action) {
    m_action = std::move(action);
    refresh();
}

void AppButton::setLoading(bool loading) {
    if (m_loading == loading) return;
    m_loading = loading;
    refresh();
}

void AppButton::setFullWidth(bool fullWidth) {
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AppButton::setVariant(Variant variant) {
    static const char* const names[] = {"", "outlined", "text", "destructive"};
    setProperty("variant", QString::fromLatin1(names[int(variant)]));
    style()->unpolish(this);
    style()->polish(this);
    refresh();
}

QSize AppButton::sizeHint() const {
    const QSize base = QPushButton::sizeHint();  // polishes: the style sheet sets the font
    const int textWidth =
        int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_label))) + 2 * kHorizontalPadding + 2 + iconRoom();
    return {qMax(textWidth, 64), qMax(base.height(), 48)};
}

QSize AppButton::minimumSizeHint() const { return {48, 48}; }

void AppButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    refresh();
}

void AppButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        refresh();
    }
}

void AppButton::refresh() {
    // Only a change of action or loading decides the enabled state here: a
    // screen that disabled the button itself (an empty field, a lock-out)
    // keeps it disabled through the refreshes a resize or a style change runs.
    const bool usable = m_action && !m_loading;
    if (usable != m_usable) {
        m_usable = usable;
        if (!usable && hasFocus()) holdKeyboard();
        setEnabled(usable);
        // Nobody took the keyboard meanwhile: Enter after a failed save
        // presses the button again.
        if (usable && m_keyboardHeldBy && m_keyboardHeldBy->hasFocus() && isVisible()) setFocus(Qt::OtherFocusReason);
        if (usable) m_keyboardHeldBy = nullptr;
    }
    if (m_loading) {
        setText(QString());
        m_spinner->setColor(palette().color(QPalette::Disabled, QPalette::ButtonText));
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
        m_spinner->show();
        return;
    }
    m_spinner->hide();
    const QFontMetricsF metrics(font());
    const qreal room = qMax<qreal>(0, width() - 2 * kHorizontalPadding - iconRoom());
    setText(metrics.horizontalAdvance(m_label) <= room + 1 ? m_label : metrics.elidedText(m_label, Qt::ElideRight, room));
    setToolTip(text() == m_label ? QString() : m_label);
}

}  // namespace borvik

#include "moc_app_button.cpp"
