/*
 * Lists the refused sync entries under a header with a retry button. The panel's reload() runs the
 * loader it was given and passes the page to showPage(), which fills the model, sizes the list and
 * hides the panel when no rows came. The model keeps the finished wording beside its entry, so
 * painting only reads strings, and a language change has to go through retranslate() to rebuild
 * them. m_loading and m_again keep reload() to one request at a time.
 */
#include "features/sync/presentation/sync_failures_view.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/async_step.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/account_icons.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace borvik {

namespace {

// Decides whether setRows() may keep the old rows. A difference in a field not compared here
// leaves the older copy in the model, so a field that the list starts to show must be added.
bool sameEntry(const SyncQueueRow& a, const SyncQueueRow& b) {
    return a.id == b.id && a.attempts == b.attempts && a.lastError == b.lastError && a.payload == b.payload &&
           a.tableName_ == b.tableName_;
}

// A weight of 0 keeps the weight of the theme's own style.
QFont fontOf(TextStyleRole role, int weight = 0) {
    TextStyle style = AppTheme::current().textStyle(role);
    if (weight > 0) style.weight = weight;
    return style.font();
}

// The text is shortened with the metrics of the same font it is drawn in; with another font it
// could be cut too early or run past the rectangle.
void line(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color) {
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

}  // namespace

bool SyncFailuresModel::setRows(std::vector<SyncQueueRow> entries) {
    // Sizes are compared first because std::equal is given no end for m_rows and would read past
    // it if the new page were longer.
    if (entries.size() == m_rows.size() &&
        std::equal(entries.begin(), entries.end(), m_rows.begin(),
                   [](const SyncQueueRow& a, const Row& b) { return sameEntry(a, b.entry); })) {
        return false;
    }
    // A reset makes an attached view drop its selection, which is why an unchanged page returns
    // before this point.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(entries.size());
    for (SyncQueueRow& entry : entries) {
        // The wording is built before the entry is moved into the row, as the moved-from entry no
        // longer holds its texts.
        RefusalText text = refusalText(entry);
        m_rows.push_back(Row{std::move(entry), std::move(text)});
    }
    endResetModel();
    return true;
}

void SyncFailuresModel::retranslate() {
    // With no rows the last index below would be -1, which is no valid index to announce.
    if (m_rows.empty()) return;
    for (Row& row : m_rows) row.text = refusalText(row.entry);
    Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// The list is flat: a valid parent is itself a row and has no children.
int SyncFailuresModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SyncFailuresModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.text.record;
    case Qt::ToolTipRole: return row.text.problem + QLatin1Char('\n') + row.text.action;
    // The delegate paints the three lines itself, so a screen reader gets them here as one text.
    case Qt::AccessibleTextRole:
        return row.text.record + QStringLiteral(". ") + row.text.problem + QLatin1Char(' ') + row.text.action;
    default: return {};
    }
}

// The height must agree with the offsets in paint() and with showPage(), which multiplies
// kRowHeight to size the list.
QSize SyncFailureDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(240, kRowHeight);
}

void SyncFailureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast fails for any other model, a proxy over this one included, and the row then stays
    // unpainted.
    const auto* model = qobject_cast<const SyncFailuresModel*>(index.model());
    if (!model) return;
    const SyncFailuresModel::Row& row = model->row(index.row());
    const ThemeData& theme = AppTheme::current();
    const QColor debt = BalanceColors::of(theme).debtColor();
    painter->save();
    if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, theme.colors.surfaceContainerHigh);
    const QRect r = option.rect.adjusted(0, 6, 0, -6);
    const int icon = 18;
    // The pixmap is made for the device's pixel ratio so that the icon stays sharp on a scaled
    // screen.
    const QPixmap warning = accountIconPixmap(AccountIcon::warning, icon, debt, painter->device()->devicePixelRatioF());
    painter->drawPixmap(QRectF(r.left(), r.top() + 2, icon, icon), warning, QRectF(warning.rect()));

    // An entry held behind its parent has not been tried: no count for it.
    const QFont small = fontOf(TextStyleRole::labelSmall);
    const QString attempts =
        row.entry.attempts > 0 ? QString::number(row.entry.attempts) + QStringLiteral("×") : QString();
    // The count takes its space from the text lines, and an empty count takes none.
    const int attemptsWidth = attempts.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(attempts) + 4;
    if (!attempts.isEmpty()) {
        line(painter, QRect(r.right() - attemptsWidth, r.top(), attemptsWidth, 20), attempts, small,
             theme.colors.onSurfaceVariant);
    }

    const int left = r.left() + icon + 12;
    // For a row 400 wide starting at 0, r.right() is 399 and left is 30. Without a count the text
    // gets 399 - 0 - 8 - 30 = 361 pixels; a count 20 wide leaves 341.
    const int width = r.right() - attemptsWidth - 8 - left;
    line(painter, QRect(left, r.top(), width, 22), row.text.record, fontOf(TextStyleRole::bodyMedium, 600),
         theme.colors.onSurface);
    const QFont body = fontOf(TextStyleRole::bodySmall);
    line(painter, QRect(left, r.top() + 22, width, 20), row.text.problem, body, theme.colors.onSurfaceVariant);
    // The last line ends at 42 + 20 = 62, inside the 64 pixels that remain of the 76 after the
    // margins of 6 above and below.
    line(painter, QRect(left, r.top() + 42, width, 20), row.text.action, body, theme.colors.onSurfaceVariant);
    painter->restore();
}

// Builds the panel hidden and loads nothing; the owner calls reload(), and the first page with
// rows makes it visible.
SyncFailuresPanel::SyncFailuresPanel(std::function<QFuture<FailurePage>()> load, std::function<void()> retry,
                                     QWidget* parent, std::function<void(const SyncQueueRow&)> open)
    : QWidget(parent), m_load(std::move(load)) {
    setObjectName(QStringLiteral("syncFailures"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_retry = new AppButton(QString(), this);
    m_retry->setObjectName(QStringLiteral("retryFailures"));
    m_retry->setVariant(AppButton::Variant::text);
    m_retry->setAction(std::move(retry));
    header->addWidget(m_title, 1);
    header->addWidget(m_retry);
    layout->addLayout(header);

    m_model = new SyncFailuresModel(this);
    m_view = makeRowList(m_model, new SyncFailureDelegate, [this, open](int row) {
        // row() reads the vector without a bounds check, so the number is checked here.
        if (open && row >= 0 && row < m_model->rowCount()) open(m_model->row(row).entry);
    }, this);
    m_view->setObjectName(QStringLiteral("syncFailureRows"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->viewport()->setAutoFillBackground(false);
    if (open) m_view->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_view);

    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("moreFailures"));
    m_more->setProperty("textStyle", textStyleName(TextStyleRole::labelSmall));
    m_more->setProperty("tone", QStringLiteral("variant"));
    layout->addWidget(m_more);
    retranslate();
    hide();
}

void SyncFailuresPanel::reload() {
    // Calls made during a load collapse into one: three of them still cause a single further load.
    if (m_loading) {
        m_again = true;
        return;
    }
    QFuture<FailurePage> page;
    try {
        page = m_load();
    } catch (...) {
        // m_loading is not yet set here, so a loader that throws at once does not block the next
        // reload().
        reportUncaughtAt(std::current_exception(), QStringLiteral("sync failures"));
        return;
    }
    m_loading = true;
    // The page shown before stays until the new one arrives.
    whenDone(page, this, [this](QFuture<FailurePage>& done) {
        // Cleared before the result is read, so that a failed load also leaves the panel able to
        // load again.
        m_loading = false;
        try {
            showPage(moveResult(done));
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("sync failures"));
        }
        // The flag is taken and cleared in one step; left set, it would start another load after
        // each one without end.
        if (std::exchange(m_again, false)) reload();
    });
}

void SyncFailuresPanel::showPage(FailurePage page) {
    m_total = page.total;
    // Counted before the rows are moved into the model, which leaves the page's vector unusable
    // for this.
    const int shown = int(page.rows.size());
    m_model->setRows(std::move(page.rows));
    // As tall as its rows up to a few; beyond, the list scrolls in place.
    m_view->setFixedHeight(std::min(shown, kVisibleRows) * SyncFailureDelegate::kRowHeight + 2);
    // moreText() subtracts the model's row count from m_total, so both must be up to date by now.
    // With a total of 130 and 100 rows it speaks of 30.
    m_more->setText(moreText());
    m_more->setVisible(m_total > shown);
    setVisible(shown > 0);
}

QString SyncFailuresPanel::moreText() const {
    const qint64 hidden = m_total - m_model->rowCount();
    return hidden > 0 ? texts::sync::moreFailures(hidden) : QString();
}

// Needed after a theme change as well as a language change, because the title's colour is written
// into its style sheet.
void SyncFailuresPanel::retranslate() {
    m_title->setText(texts::sync::errors());
    m_title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(BalanceColors::current().debtColor().name()));
    m_retry->setLabel(texts::sync::retry());
    m_model->retranslate();
    m_more->setText(moreText());
}

}  // namespace borvik

#include "moc_sync_failures_view.cpp"
