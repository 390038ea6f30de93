/*
 * Shows a document as a column of page images and keeps only those near the visible part. Painting
 * drives the work: paintEvent() draws what is there, then requestVisible() asks for missing
 * batches and drops distant pages. request() renders a batch on a worker thread; its result is
 * stored on the view's side and causes another paint, until nothing is missing. The page count is
 * known only from the first result, so setRenderer() asks for batch 0 itself. A generation number
 * and the pixel density tell current results from outdated ones.
 */
#include "features/reports/presentation/statement_pages_view.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "shared/widgets/screen_widgets.h"

#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QtConcurrent>

#include <cmath>

namespace borvik {

namespace {

constexpr int kPageGap = 12;
// Wider than this a page only grows its margins: a sheet of A4 needs no more
// to be read, and images past it would cost memory for nothing.
constexpr double kMaxPageWidth = 960;
// Before the view has a width of its own (laid out hidden), pages are drawn
// for this one.
constexpr double kFallbackPageWidth = 800;

}  // namespace

StatementPagesView::StatementPagesView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // It takes Tab, to scroll by keys: the ring shows it has them.
    setProperty("keyboardRing", true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
}

QSize StatementPagesView::sizeHint() const { return {640, 800}; }

void StatementPagesView::setRenderer(Renderer renderer) {
    m_renderer = std::move(renderer);
    ++m_generation;
    m_pageCount = 0;
    m_pages.clear();
    // Without this, a batch 0 still out for the old document would make request() skip the new
    // one's.
    m_inFlight.clear();
    verticalScrollBar()->setValue(0);
    updateScrollRange();
    request(0, density());
    viewport()->update();
}

// A viewport of 640 gives pages of 616 after a gap on each side, and one of 1200 gives the limit
// of 960. Below 100 the width is taken as not laid out yet.
double StatementPagesView::pageWidth() const {
    const int available = viewport()->width() - 2 * kPageGap;
    if (available < 100) return kFallbackPageWidth;
    return std::min<double>(available, kMaxPageWidth);
}

double StatementPagesView::pageHeight() const {
    const QSizeF points = StatementPdf::pageSizePoints();
    return pageWidth() * points.height() / points.width();
}

// Image pixels for each point of the page, with the screen's scaling included: a page 600 points
// wide, shown 900 wide at a ratio of 2, needs 3.
double StatementPagesView::density() const {
    return pageWidth() * devicePixelRatioF() / StatementPdf::pageSizePoints().width();
}

// Page p starts at kPageGap + p * stride. With a stride of 1000, a scroll position of 2500 and a
// viewport of 700, first is 2488 / 1000 = 2 and last is 3200 / 1000 = 3. The empty pair (0, -1)
// makes loops over it run zero times.
std::pair<int, int> StatementPagesView::visiblePages() const {
    if (m_pageCount == 0) return {0, -1};
    const double stride = pageHeight() + kPageGap;
    const int top = verticalScrollBar()->value();
    const int first = std::clamp(int((top - kPageGap) / stride), 0, m_pageCount - 1);
    const int last = std::clamp(int((top + viewport()->height()) / stride), 0, m_pageCount - 1);
    return {first, last};
}

void StatementPagesView::updateScrollRange() {
    // One gap follows each page and one more precedes the first.
    const double total = m_pageCount * (pageHeight() + kPageGap) + kPageGap;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
}

void StatementPagesView::request(int batch, double pixelsPerPoint) {
    if (!m_renderer) return;
    if (pixelsPerPoint != m_inFlightDensity) {
        // Batches still out at the old density land, and are asked again.
        m_inFlight.clear();
        m_inFlightDensity = pixelsPerPoint;
    }
    if (m_inFlight.contains(batch)) return;
    m_inFlight.insert(batch);
    const int generation = m_generation;
    QFuture<StatementPdf::PageImages> render = QtConcurrent::run(
        [renderer = m_renderer, pixelsPerPoint, batch] { return renderer(pixelsPerPoint, batch * kBatch, kBatch); });
    whenDone(std::move(render), this,
             [this, generation, batch, pixelsPerPoint](QFuture<StatementPdf::PageImages>& done) {
                 if (generation != m_generation) return;  // pages of a document no longer shown
                 // The set holds batches of the current density only, so an older result must not
                 // remove the mark of a newer request.
                 if (pixelsPerPoint == m_inFlightDensity) m_inFlight.remove(batch);
                 StatementPdf::PageImages pages;
                 try {
                     // result() throws again here what the renderer threw on the worker.
                     pages = done.result();
                 } catch (...) {
                     Q_EMIT renderFailed(describeFailure(std::current_exception()));
                     return;
                 }
                 const bool first = m_pageCount == 0;
                 m_pageCount = pages.pageCount;
                 for (int i = 0; i < pages.images.size(); ++i) {
                     m_pages.insert(pages.firstPage + i, Page{pages.images[i], pixelsPerPoint});
                 }
                 updateScrollRange();
                 viewport()->update();
                 if (first) Q_EMIT firstPagesReady();
             });
}

void StatementPagesView::requestVisible() {
    const auto [first, last] = visiblePages();
    if (last < first) return;
    const double wanted = density();
    for (int batch = first / kBatch; batch <= last / kBatch; ++batch) {
        // The last batch may be short: of 10 pages, batch 2 has only 8 and 9. Checking up to 11
        // would find pages missing forever and ask again on each paint.
        const int end = std::min(m_pageCount, (batch + 1) * kBatch);
        bool missing = false;
        for (int page = batch * kBatch; page < end; ++page) {
            const auto found = m_pages.constFind(page);
            if (found == m_pages.cend() || found->density != wanted) missing = true;
        }
        if (missing) request(batch, wanted);
    }
    // A batch either side is kept for scrolling back; farther pages go.
    const int keepFrom = (first / kBatch - 1) * kBatch;
    const int keepTo = (last / kBatch + 2) * kBatch;
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        it = it.key() < keepFrom || it.key() >= keepTo ? m_pages.erase(it) : std::next(it);
    }
}

void StatementPagesView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const ColorScheme& colors = AppTheme::current().colors;
    painter.fillRect(event->rect(), colors.surfaceContainer);
    const auto [first, last] = visiblePages();
    const double width = pageWidth();
    const double height = pageHeight();
    const double left = std::max<double>(kPageGap, (viewport()->width() - width) / 2);
    const double stride = height + kPageGap;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int page = first; page <= last; ++page) {
        const QRectF target(left, kPageGap + page * stride - verticalScrollBar()->value(), width, height);
        const auto found = m_pages.constFind(page);
        if (found == m_pages.cend()) {
            // Still being drawn: a blank sheet holds its place.
            painter.fillRect(target, Qt::white);
            continue;
        }
        // After a resize the image may still have the old density; it is stretched to fit until
        // the sharper one arrives.
        painter.drawImage(target, found->image);
    }
    requestVisible();
}

void StatementPagesView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// Repaints everything, which also requests the pages that scrolled into view.
void StatementPagesView::scrollContentsBy(int, int) { viewport()->update(); }

}  // namespace borvik

#include "moc_statement_pages_view.cpp"
