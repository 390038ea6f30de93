#pragma once

#include "domain/entities/ledger_enums.h"
#include "shared/widgets/app_icons.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace borvik {

struct ChipLook {
    QString text;
    QColor color;
    std::optional<AppIcon> icon;
};

// A pill: the colour at 12 % behind, radius 6, an optional 13 px icon, the
// text 12 px weight 600 in the colour, cut with an ellipsis.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(QWidget* parent = nullptr);
    void setLook(const ChipLook& look);
    ChipLook look() const { return m_look; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // For delegates of long lists; returns the width used.
    static int paint(QPainter& painter, const QPointF& topLeft, const ChipLook& look, int maxWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Takes the look from `source` now and again whenever the language or
    // the theme changes.
    void followLook(std::function<ChipLook()> source);
    void refreshLook();

private:
    ChipLook m_look;
    std::function<ChipLook()> m_source;
};

// The status of a debt; re-reads its text and colour when the language or
// the theme changes.
class DebtStatusChip : public StatusChip {
    Q_OBJECT
public:
    explicit DebtStatusChip(DebtStatus status, QWidget* parent = nullptr);
    void setStatus(DebtStatus status);
    static ChipLook lookFor(DebtStatus status);

private:
    DebtStatus m_status;
};

// Days past due (above zero), due today (zero) or due in some days (below zero).
class OverdueChip : public StatusChip {
    Q_OBJECT
public:
    explicit OverdueChip(int daysOverdue, QWidget* parent = nullptr);
    void setDays(int daysOverdue);
    static ChipLook lookFor(int daysOverdue);

private:
    int m_days;
};

}  // namespace borvik
