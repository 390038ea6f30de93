#pragma once

#include "features/cash/cash_labels.h"
#include "features/cash/presentation/cash_icons.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;

namespace borvik {

// The pieces the cash book's screens share.

// The colour of a tone in the current theme.
QColor toneColor(CashTone tone);

// A rounded panel in the surface-container colour with its column.
QFrame* makeCashPanel(QWidget* parent, QVBoxLayout** column);
// An icon as a label.
QLabel* makeCashIcon(CashIcon icon, int size, const QColor& color, QWidget* parent);
// A round icon button of the cash book's own icons, as the kit's IconButton
// is of the shared ones; follows theme changes.
QToolButton* makeCashIconButton(CashIcon icon, const QString& tooltip, std::function<void()> action,
                                QWidget* parent);
// A heading above a group of rows.
QLabel* makeCashHeading(const QString& text, QWidget* parent);

// One line of text that shrinks its font to fit its width rather than wrap
// or cut (the figures of the month bar and the report).
class FitLabel : public QLabel {
    Q_OBJECT
public:
    explicit FitLabel(const QString& text = {}, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A labelled amount: the label in small type, under it the amount in bold in
// its colour, fitted to the width.
class CashFigure : public QWidget {
    Q_OBJECT
public:
    CashFigure(const QString& label, qint64 amount, const QColor& color, QWidget* parent = nullptr);
    QString amountText() const { return m_amount->text(); }

private:
    FitLabel* m_amount;
};

// The spending card: the period's spending and the verdict against the one
// before; with a tap action it shows a chevron and runs the action on a click.
class SpendingSummary : public QFrame {
    Q_OBJECT
public:
    SpendingSummary(const SpendingComparison& comparison, std::function<void()> tap = {}, QWidget* parent = nullptr);
    QString verdictText() const;
    bool isTappable() const { return bool(m_tap); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_tap;
    QLabel* m_verdict;
};

// A category of the comparison: its name and last period's amount, the
// amount now and the change.
class ComparisonRow : public QWidget {
    Q_OBJECT
public:
    ComparisonRow(const CategoryComparison& row, bool higherIsWorse, QWidget* parent = nullptr);
    QString changeText() const;

private:
    QLabel* m_change;
};

}  // namespace borvik
