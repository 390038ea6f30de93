#pragma once

#include "features/quotes/quote_book.h"

#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace borvik {

class ProviderContainer;

/**
 * The opening quote: a full-window gradient card in the quote's style with
 * the text entering by its entrance over one 1600 ms run, and "Borvik" fading
 * in at the bottom. It takes every tap; a tap dismisses it.
 */
class QuoteCard : public QWidget {
    Q_OBJECT
public:
    QuoteCard(const Quote& quote, int index, std::function<void()> dismiss, QWidget* parent = nullptr);

    QString shownText() const { return m_text; }
    int index() const { return m_index; }
    int fontSize() const;
    // The run's progress, 0 to 1 (tests set it to look at a moment).
    void setProgress(qreal t);
    // Characters the typewriter shows at the current progress.
    static int typewriterCount(int length, qreal t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFont quoteFont() const;
    void paintQuote(QPainter& painter, const QRectF& area);

    QString m_text;
    int m_index;
    std::function<void()> m_dismiss;
    QVariantAnimation m_run;
    qreal m_t = 0.0;
    bool m_started = false;
};

/**
 * The outermost gate: once per run, a card with the opening quote covers the
 * program for at most 3600 ms from the gate's creation; a tap hides it at
 * once. Until the quote is known (and for good when there is none) the layer
 * is empty and lets input through.
 */
class QuoteSplashGate : public QWidget {
    Q_OBJECT
public:
    QuoteSplashGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);

    bool isCardVisible() const { return m_visible; }
    QuoteCard* card() const { return m_card; }
    // The timer's end, or a tap.
    void hideCard();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showQuoteWhenKnown();

    ProviderContainer& m_container;
    bool m_visible = false;
    QTimer m_timer;
    QPointer<QWidget> m_layer;
    QPointer<QuoteCard> m_card;
};

}  // namespace borvik
