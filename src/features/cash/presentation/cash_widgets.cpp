/*
 * Builds the small widgets that the cash book's screens are put together from: panels, icons,
 * headings, fitted amounts, the spending card and a comparison line. Data arrives through the
 * constructors and is formatted there once; the labels holding an amount, verdict or change are
 * kept as members so that their text can be read back. Wording and tones come from the cash label
 * functions, and toneColor turns a tone into a colour of the current theme. Widget colours are
 * taken at construction, while the icon button also listens for theme changes and redraws its
 * icon.
 */
#include "features/cash/presentation/cash_widgets.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/money.h"
#include "features/cash/cash_labels.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

QColor toneColor(CashTone tone) {
    const BalanceColors ledger = BalanceColors::current();
    const ColorScheme& c = AppTheme::current().colors;
    switch (tone) {
    case CashTone::plain: return c.onSurface;
    case CashTone::muted: return c.onSurfaceVariant;
    case CashTone::advance: return ledger.advanceColor();
    case CashTone::debt: return ledger.debtColor();
    case CashTone::warning: return ledger.warningColor();
    }
    // Reached only by a value outside the cases above; the plain colour keeps the function
    // returning something usable.
    return c.onSurface;
}

// The caller adds its rows through column, which may be null when the layout is not wanted. The
// layout belongs to the panel.
QFrame* makeCashPanel(QWidget* parent, QVBoxLayout** column) {
    auto* panel = new QFrame(parent);
    // Selected by a property: callers give the panel a name of its own.
    panel->setProperty("cashPanel", true);
    const ColorScheme& c = AppTheme::current().colors;
    // QLabel is a QFrame too, so a bare QFrame selector would draw this background and border
    // around the labels inside the panel as well.
    panel->setStyleSheet(QStringLiteral("QFrame[cashPanel=\"true\"] { background: %1; border: 1px solid %2; border-radius: 16px; }")
                             .arg(c.surfaceContainerLowest.name(QColor::HexArgb), c.outlineVariant.name(QColor::HexArgb)));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    if (column) *column = layout;
    return panel;
}

QLabel* makeCashIcon(CashIcon icon, int size, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(cashIconPixmap(icon, size, color, label->devicePixelRatioF()));
    return label;
}

QToolButton* makeCashIconButton(CashIcon icon, const QString& tooltip, std::function<void()> action,
                                QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // The colour is looked up inside the lambda, so a later call picks up the new theme. The
    // button is also the connection's context: when it is destroyed the connection goes with it,
    // and the captured pointer is not used again.
    auto paint = [button, icon] { button->setIcon(cashIconOf(icon, AppTheme::current().colors.onSurfaceVariant)); };
    paint();
    QObject::connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, button, paint);
    // An empty action leaves the click unconnected, because calling an empty std::function throws.
    if (action) QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QLabel* makeCashHeading(const QString& text, QWidget* parent) {
    auto* label = makeLabel(text, "titleSmall", parent);
    label->setContentsMargins(0, 12, 0, 4);
    return label;
}

FitLabel::FitLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Ignored lets a layout make the label narrower than its text. Together with the zero minimum
    // width below, a long amount cannot force its column wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize FitLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }

// Measures the text in the label's own font and, when it is too wide, scales a copy of that font
// by room / needed. With 80 px of room, 100 px needed and a 16 px font, the scale is 0.8 and the
// size becomes int(12.8) = 12. The label's font stays unchanged, so the text grows back when there
// is room. QLabel's own painting is not called, which is why pen and alignment are set here.
void FitLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont f = font();
    // At least 1, so that a label squeezed to no width still gives a scale above zero.
    const int room = qMax(1, contentsRect().width());
    const int needed = QFontMetrics(f).horizontalAdvance(text());
    if (needed > room) {
        // Style sheets size fonts in pixels; a font sized in points has no pixel size.
        const double scale = double(room) / needed;
        // Both branches stop at 1, since Qt does not accept a font size of zero.
        if (f.pixelSize() > 0) f.setPixelSize(qMax(1, int(f.pixelSize() * scale)));
        else f.setPointSizeF(qMax(1.0, f.pointSizeF() * scale));
    }
    painter.setFont(f);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
}

CashFigure::CashFigure(const QString& label, qint64 amount, const QColor& color, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = makeLabel(label, "labelSmall", this);
    title->setProperty("tone", QStringLiteral("variant"));
    column->addWidget(title);
    m_amount = new FitLabel(Money::format(amount), this);
    m_amount->setObjectName(QStringLiteral("figureAmount"));
    m_amount->setProperty("textStyle", textStyleName(TextStyleRole::titleMedium));
    m_amount->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
    column->addWidget(m_amount);
}

SpendingSummary::SpendingSummary(const SpendingComparison& comparison, std::function<void()> tap, QWidget* parent)
    : QFrame(parent), m_tap(std::move(tap)) {
    setObjectName(QStringLiteral("spendingSummary"));
    const ColorScheme& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("QFrame#spendingSummary { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(c.surfaceContainerLowest.name(QColor::HexArgb), c.outlineVariant.name(QColor::HexArgb)));
    // The initialiser list has moved tap into m_tap, so m_tap is the one to test from here on.
    // Without an action the card gets no hand cursor, no focus and no chevron.
    if (m_tap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(makeCashIcon(CashIcon::insights, 20, c.primary, this));
    head->addWidget(makeLabel(spendingTitle(comparison.period), "titleSmall", this), 1);
    if (m_tap) head->addWidget(makeCashIcon(CashIcon::chevronRight, 20, c.onSurfaceVariant, this));
    column->addLayout(head);

    auto* amount = makeLabel(somText(comparison.currentExpense), "headlineSmall", this);
    amount->setObjectName(QStringLiteral("spendingAmount"));
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    column->addWidget(amount);

    const SpendingVerdict verdict = spendingVerdict(comparison);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    const QColor color = toneColor(verdict.tone);
    // arrowDown has three states: unset draws no arrow, true the falling one, false the rising
    // one. The arrow's colour comes from the tone, not from its direction.
    if (verdict.arrowDown) {
        line->addWidget(makeCashIcon(*verdict.arrowDown ? CashIcon::trendingDown : CashIcon::trendingUp, 18, color, this));
    }
    m_verdict = makeLabel(verdict.text, "bodyMedium", this);
    m_verdict->setObjectName(QStringLiteral("spendingVerdict"));
    m_verdict->setWordWrap(true);
    // A plain verdict keeps the colour its text style gives it.
    if (verdict.tone != CashTone::plain) m_verdict->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    line->addWidget(m_verdict, 1);
    column->addLayout(line);
}

QString SpendingSummary::verdictText() const { return m_verdict->text(); }

void SpendingSummary::mouseReleaseEvent(QMouseEvent* event) {
    // The release must fall inside the card, so pressing and then dragging off it cancels the tap.
    if (m_tap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_tap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SpendingSummary::keyPressEvent(QKeyEvent* event) {
    if (m_tap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

ComparisonRow::ComparisonRow(const CategoryComparison& row, bool higherIsWorse, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 6, 0, 6);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* name = makeLabel(statisticsCategoryName(row.name), "bodyLarge", this);
    left->addWidget(name);
    auto* previous = makeLabel(t::lastPeriod() + QStringLiteral(": ") + Money::format(row.previous), "bodySmall", this);
    previous->setProperty("tone", QStringLiteral("variant"));
    left->addWidget(previous);
    line->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* current = makeLabel(Money::format(row.current), "bodyLarge", this);
    current->setStyleSheet(QStringLiteral("font-weight: 700;"));
    current->setAlignment(Qt::AlignRight);
    right->addWidget(current);
    // comparisonChange gives back the words and the tone together; higherIsWorse is passed on so
    // that the same rise can be toned differently for different callers.
    const ComparisonChange change = comparisonChange(row, higherIsWorse);
    m_change = makeLabel(change.text, "bodySmall", this);
    m_change->setAlignment(Qt::AlignRight);
    m_change->setStyleSheet(QStringLiteral("color: %1;").arg(toneColor(change.tone).name()));
    right->addWidget(m_change);
    line->addLayout(right);
}

QString ComparisonRow::changeText() const { return m_change->text(); }

}  // namespace borvik

#include "moc_cash_widgets.cpp"
