#pragma once

#include "features/reports/statement_pdf.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QSet>

#include <functional>

namespace borvik {

/**
 * A document's pages one under the other, fitted to the view's width, drawn
 * from images that a renderer makes on a worker thread. Only the pages near
 * the visible ones are asked for and kept, a few at a time, so a statement of
 * thousands of rows costs the UI thread no more than one of ten, and its
 * memory stays that of a handful of pages.
 *
 * @code
 * view->setRenderer([=](double density, int first, int count) {
 *     return StatementPdf::renderPages(day, dayTime, labels, shop, statement, density, first, count);
 * });
 * @endcode
 */
class StatementPagesView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Pages [first, first + count) at `pixelsPerPoint`; called on a worker
    // thread, so it must hold its own copies of what it draws.
    using Renderer = std::function<StatementPdf::PageImages(double pixelsPerPoint, int first, int count)>;
    // Pages asked for together: one layout of the document serves them all.
    static constexpr int kBatch = 4;

    explicit StatementPagesView(QWidget* parent = nullptr);

    // A new document: what the old one showed or still renders is dropped.
    void setRenderer(Renderer renderer);
    // 0 until the first pages have arrived.
    int pageCount() const { return m_pageCount; }
    // The image kept for a page, null when there is none.
    QImage pageImage(int page) const { return m_pages.value(page).image; }
    int keptPages() const { return int(m_pages.size()); }
    QSize sizeHint() const override;

Q_SIGNALS:
    // The first pages of the document set last have arrived.
    void firstPagesReady();
    // The renderer threw; the text says why.
    void renderFailed(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Page {
        QImage image;
        double density = 0;
    };
    double pageWidth() const;
    double pageHeight() const;
    double density() const;
    // The pages on screen now, first and last; (0, -1) before any is known.
    std::pair<int, int> visiblePages() const;
    void updateScrollRange();
    // Asks for the visible pages' batches that are missing or at another
    // density, and forgets pages far from them.
    void requestVisible();
    void request(int batch, double pixelsPerPoint);

    Renderer m_renderer;
    int m_generation = 0;
    int m_pageCount = 0;
    QHash<int, Page> m_pages;
    QSet<int> m_inFlight;  // batches asked for at the current density
    double m_inFlightDensity = 0;
};

}  // namespace borvik
