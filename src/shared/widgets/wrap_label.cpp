#include "shared/widgets/wrap_label.h"

#include <QEvent>

namespace borvik {

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrapLabel::Inputs WrapLabel::inputs() const {
    return Inputs{text(),       font(),          contentsMargins(), margin(),         indent(),         frameWidth(),
                  alignment(), layoutDirection(), textInteractionFlags(), minimumWidth(), maximumWidth(), wordWrap()};
}

void WrapLabel::forget() const {
    m_count = 0;
    m_next = 0;
}

int WrapLabel::heightForWidth(int width) const {
    // A pixmap or a movie clears the text; rich text is measured by a document
    // with more inputs than are kept here.
    if (textFormat() != Qt::PlainText || text().isEmpty()) return QLabel::heightForWidth(width);
    Inputs now = inputs();
    if (!(now == m_inputs)) {
        m_inputs = std::move(now);
        forget();
    }
    for (int i = 0; i < m_count; ++i) {
        if (m_answers[i].width == width) return m_answers[i].height;
    }
    const int height = QLabel::heightForWidth(width);
    m_answers[m_next] = Answer{width, height};
    m_next = (m_next + 1) % kRemembered;
    m_count = std::min(m_count + 1, kRemembered);
    return height;
}

bool WrapLabel::event(QEvent* event) {
    switch (event->type()) {
    // The same font can measure differently on another screen, under another
    // style or once the application's fonts change. A style sheet's polish
    // needs nothing here: what it sets (font, margins, frame) is in the inputs,
    // and forgetting on every polish measured each row's texts again once shown.
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ApplicationFontChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::LayoutDirectionChange:
        forget();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

}  // namespace borvik
