/*
 * Shows an opening quote over the app for a short time and animates its entrance. The gate puts an
 * empty layer over its child, waits for the quote and then fills the layer with a card; a timer or
 * a press takes the layer away. The card runs a single progress value from 0 to 1, and every paint
 * works out layout, opacity and movement from that value and the current size. No painting state
 * is carried from one frame to the next.
 */
#include "features/quotes/presentation/quote_card.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/security_texts.h"
#include "shared/widgets/frame_icons.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace borvik {

namespace {

constexpr int kRunMs = 1600;
// Counted from the gate's construction, so waiting for the quote uses up part of it: one that
// arrives after 1000 ms is up for at most 2600 ms.
constexpr int kShownMs = 3600;
constexpr int kFadeMs = 400;

// Progress is clamped, the result is not: OutElastic swings past 1 before it settles.
qreal eased(QEasingCurve::Type type, qreal t) {
    QEasingCurve curve(type);
    if (type == QEasingCurve::OutElastic) curve.setPeriod(0.4);
    return curve.valueForProgress(qBound(0.0, t, 1.0));
}

// `box` is relative to the top left of the text block, not to the widget.
struct Word {
    QString text;
    QRectF box;
};

// The words of the text laid out centred in `width`, wrapped at blanks.
QList<Word> layoutWords(const QString& text, const QFontMetricsF& metrics, qreal width, qreal lineHeight) {
    // Fills lines greedily from the left, then shifts each by half its spare width. Starting with
    // one empty line keeps last() valid from the first word on.
    QList<QList<Word>> lines(1);
    QList<qreal> lineWidths(1, 0.0);
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    // Empty parts are kept, so two blanks in a row give an empty word. The typewriter's character
    // count depends on that.
    for (const QString& part : text.split(QLatin1Char(' '))) {
        const qreal w = metrics.horizontalAdvance(part);
        qreal& current = lineWidths.last();
        // With a width of 100, a line at 60, a blank of 4 and a word of 40 make 104, so the word
        // wraps. A word wider than the width is not broken; the check for an empty line only keeps
        // a blank line from forming before it.
        if (!lines.last().isEmpty() && current + space + w > width) {
            lines.append(QList<Word>());
            lineWidths.append(0);
        }
        // Fetched again because the append may have moved the list's storage and the last line may
        // now be a new one.
        qreal& line = lineWidths.last();
        if (!lines.last().isEmpty()) line += space;
        lines.last().append(Word{part, QRectF(line, 0, w, lineHeight)});
        line += w;
    }
    QList<Word> words;
    for (int i = 0; i < lines.size(); ++i) {
        const qreal offset = (width - lineWidths[i]) / 2;
        for (Word word : lines[i]) {
            word.box.translate(offset, i * lineHeight);
            words.append(word);
        }
    }
    return words;
}

}  // namespace

QuoteCard::QuoteCard(const Quote& quote, int index, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_index(index), m_dismiss(std::move(dismiss)) {
    setObjectName(QStringLiteral("quoteCard"));
    // The language is taken once, here; a later change does not alter a card that is already up.
    m_text = quote.in(AppL10n::of().localeName());
    setAccessibleName(m_text);
    setCursor(Qt::PointingHandCursor);
    m_run.setDuration(kRunMs);
    m_run.setStartValue(0.0);
    m_run.setEndValue(1.0);
    connect(&m_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });
}

int QuoteCard::fontSize() const { return quoteFontSize(m_text); }

void QuoteCard::setProgress(qreal t) {
    m_t = qBound(0.0, t, 1.0);
    update();
}

// Rounds to the nearest character: of 10 characters, 2 show at t = 0.24 and 3 at 0.25.
int QuoteCard::typewriterCount(int length, qreal t) {
    return int(qBound<qint64>(0, qint64(std::floor(length * t + 0.5)), qint64(length)));
}

void QuoteCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The entrance plays once; hiding and showing the card again does not restart it.
    if (!m_started) {
        m_started = true;
        m_run.start();
    }
}

void QuoteCard::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (m_dismiss) runGuarded(QStringLiteral("quote dismiss"), m_dismiss);
}

QFont QuoteCard::quoteFont() const {
    const QuoteStyle& style = quoteStyleFor(m_index);
    QFont font(style.family.isEmpty() ? AppTheme::fontFamily() : style.family);
    // "serif" and "monospace" are generic names that may match no installed font, so the hint
    // tells Qt what kind to fall back on.
    if (style.family == QLatin1String("serif")) font.setStyleHint(QFont::Serif);
    if (style.family == QLatin1String("monospace")) font.setStyleHint(QFont::Monospace);
    font.setPixelSize(fontSize());
    font.setWeight(QFont::Weight(style.weight));
    font.setItalic(style.italic);
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

void QuoteCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QuoteStyle& style = quoteStyleFor(m_index);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, style.from);
    gradient.setColorAt(1, style.to);
    p.fillRect(rect(), gradient);

    const QRectF inner = QRectF(rect()).adjusted(28, 24, -28, -24);
    QColor soft(Qt::white);
    soft.setAlphaF(0.7);

    // "Borvik" at the bottom, in during the last 40 % of the run.
    QFont brand(AppTheme::fontFamily());
    brand.setPixelSize(14);
    brand.setWeight(QFont::DemiBold);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    p.save();
    // Nothing at t = 0.6, half at 0.8, full at 1. The surrounding save and restore keep this
    // opacity away from the quote.
    p.setOpacity(qBound(0.0, (m_t - 0.6) / 0.4, 1.0));
    p.setFont(brand);
    p.setPen(soft);
    p.drawText(inner, Qt::AlignHCenter | Qt::AlignBottom, texts::security::productName());
    p.restore();

    // The bottom 32 pixels are held back so that the quote is centred above the product name.
    paintQuote(p, inner.adjusted(0, 0, 0, -32));
}

void QuoteCard::paintQuote(QPainter& p, const QRectF& area) {
    const QFont font = quoteFont();
    const QFontMetricsF metrics(font);
    const qreal lineHeight = fontSize() * 1.35;
    const qreal width = qMin(area.width(), 720.0);
    const QList<Word> words = layoutWords(m_text, metrics, width, lineHeight);
    qreal textHeight = 0;
    for (const Word& w : words) textHeight = qMax(textHeight, w.box.bottom());
    const qreal iconSize = 44;
    const qreal blockHeight = iconSize + 12 + textHeight;
    // Icon, gap and text are centred as one block. Two lines of 27 make 44 + 12 + 54 = 110, so the
    // block starts 55 above the centre.
    const QPointF origin(area.center().x() - width / 2, area.center().y() - blockHeight / 2);

    QColor soft(Qt::white);
    soft.setAlphaF(0.7);
    // Drawn before the transform is set, so the icon stands still while the text moves.
    p.drawPixmap(QPointF(area.center().x() - iconSize / 2, origin.y()),
                 frameIconPixmap(FrameIcon::quote, int(iconSize), soft, devicePixelRatioF()));

    const QPointF textOrigin(origin.x(), origin.y() + iconSize + 12);
    const QRectF block(textOrigin, QSizeF(width, textHeight));
    const QuoteEntrance entrance = quoteEntranceFor(m_index);
    qreal opacity = 1.0;
    QTransform transform;
    switch (entrance) {
    case QuoteEntrance::fadeUp: {
        opacity = eased(QEasingCurve::OutCubic, m_t);
        // The text starts a quarter of its height too low and rises into place.
        transform.translate(0, textHeight / 4 * (1 - eased(QEasingCurve::OutCubic, m_t)));
        break;
    }
    case QuoteEntrance::zoom: {
        opacity = eased(QEasingCurve::OutCubic, m_t);
        const qreal scale = 0.7 + 0.3 * eased(QEasingCurve::OutElastic, m_t);
        // Moving the centre to the origin and back makes the scaling happen about the middle of
        // the block; the swing below does the same for its rotation.
        transform.translate(block.center().x(), block.center().y());
        transform.scale(scale, scale);
        transform.translate(-block.center().x(), -block.center().y());
        break;
    }
    case QuoteEntrance::swing: {
        opacity = eased(QEasingCurve::OutCubic, m_t);
        // Starts 10.8 degrees anticlockwise and swings through level before it comes to rest.
        const qreal turns = -0.03 * (1 - eased(QEasingCurve::OutElastic, m_t));
        transform.translate(block.center().x(), block.center().y());
        transform.rotate(turns * 360);
        transform.translate(-block.center().x(), -block.center().y());
        break;
    }
    // These two leave the block in place and fully opaque; their effect is worked out for each
    // word in the loop below.
    case QuoteEntrance::wordByWord:
    case QuoteEntrance::typewriter:
        break;
    }

    p.save();
    // Combined with the painter's present transform instead of replacing it.
    p.setTransform(transform, true);
    p.setFont(font);
    const int typed = typewriterCount(int(m_text.size()), m_t);
    int drawnChars = 0;
    for (int i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        QString visible = word.text;
        qreal wordOpacity = opacity;
        if (entrance == QuoteEntrance::wordByWord) {
            const qreal n = words.size();
            // Each word has its own overlapping slice of the run. Of five words the first fades in
            // from 0 to 0.44 and the last from 0.56 to 1, so the final word finishes exactly with
            // the run.
            const qreal start = 0.7 * i / n;
            const qreal end = 0.7 * (i + 1) / n + 0.3;
            wordOpacity = eased(QEasingCurve::OutQuad, (m_t - start) / (end - start));
        } else if (entrance == QuoteEntrance::typewriter) {
            // In "Hello world" with 8 characters typed, the first word takes 5 and the blank 1,
            // which leaves "wo" of the second.
            visible = word.text.left(qMax(0, typed - drawnChars));
            drawnChars += int(word.text.size()) + 1;  // the blank after it
        }
        if (visible.isEmpty() || wordOpacity <= 0) continue;
        // drawText() takes the baseline. In a line of 27 with ascent 18 and descent 5 it lies at
        // 20, leaving 2 free above and below.
        const QPointF baseline = textOrigin + word.box.topLeft() + QPointF(0, (lineHeight + metrics.ascent()
                                                                                - metrics.descent()) / 2);
        // A soft shadow under the white text.
        p.setOpacity(wordOpacity * 0.33);
        p.setPen(QColor(0, 0, 0));
        for (const QPointF d : {QPointF(0, 1), QPointF(1, 0), QPointF(0, -1), QPointF(-1, 0)}) {
            p.drawText(baseline + d * 1.5, visible);
        }
        p.setOpacity(wordOpacity);
        p.setPen(Qt::white);
        p.drawText(baseline, visible);
    }
    p.restore();
}

QuoteSplashGate::QuoteSplashGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("quoteSplashGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    auto flag = m_container.read(quoteShownProvider);
    // On this path no layer, timer or listener is made, and the gate merely holds its child.
    if (flag->shown || !*m_container.read(quoteSplashEnabledProvider)) return;
    // Set before any quote is known, so a later gate reading the same flag skips the splash even
    // if no quote ever came.
    flag->shown = true;
    m_visible = true;
    // Left out of the layout so that it lies over the child; resizeEvent() has to keep its size in
    // step.
    m_layer = new QWidget(this);
    m_layer->setAttribute(Qt::WA_TransparentForMouseEvents);  // empty until the quote is known
    m_layer->setGeometry(rect());
    m_layer->show();
    m_timer.setSingleShot(true);
    m_timer.setInterval(kShownMs);
    connect(&m_timer, &QTimer::timeout, this, &QuoteSplashGate::hideCard);
    m_timer.start();
    m_container.listen(openingQuoteProvider, this, [this] { showQuoteWhenKnown(); });
    // Covers a quote that is already there; the listener covers one that comes later.
    showQuoteWhenKnown();
}

void QuoteSplashGate::showQuoteWhenKnown() {
    // Both the constructor and each provider change lead here, so a second card and a card after
    // hiding are ruled out first.
    if (!m_visible || m_card || !m_layer) return;
    std::optional<OpeningQuote> quote;
    try {
        quote = m_container.read(openingQuoteProvider)->state().valueOr(std::nullopt);
    } catch (...) {
        // A failure is reported and treated as no quote: the layer stays empty and lets clicks
        // through until the timer removes it.
        reportUncaughtAt(std::current_exception(), QStringLiteral("opening quote"));
    }
    if (!quote) return;
    m_layer->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_card = new QuoteCard(quote->quote, quote->index, [this] { hideCard(); }, m_layer);
    auto* layerLayout = new QVBoxLayout(m_layer);
    layerLayout->setContentsMargins(0, 0, 0, 0);
    layerLayout->addWidget(m_card);
    auto* fade = new QGraphicsOpacityEffect(m_card);
    m_card->setGraphicsEffect(fade);
    auto* crossFade = new QPropertyAnimation(fade, "opacity", m_card);
    crossFade->setDuration(kFadeMs);
    crossFade->setStartValue(0.0);
    crossFade->setEndValue(1.0);
    // The fade ends after 400 ms while the entrance runs for 1600; without this the remaining
    // frames would still be drawn through the effect. The card is captured itself because
    // hideCard() clears m_card.
    connect(crossFade, &QPropertyAnimation::finished, m_card, [card = m_card] { card->setGraphicsEffect(nullptr); });
    crossFade->start(QAbstractAnimation::DeleteWhenStopped);
    m_card->show();
    m_layer->raise();
}

void QuoteSplashGate::hideCard() {
    m_timer.stop();
    if (!m_visible) return;
    m_visible = false;
    if (m_layer) {
        m_layer->hide();
        // Deletion is deferred because this can run inside the card's own mousePressEvent(). The
        // pointers are cleared at once, as the other methods test them to see whether the layer
        // still counts.
        m_layer->deleteLater();
    }
    m_layer = nullptr;
    m_card = nullptr;
}

void QuoteSplashGate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_layer) {
        m_layer->setGeometry(rect());
        m_layer->raise();
    }
}

}  // namespace borvik

#include "moc_quote_card.cpp"
