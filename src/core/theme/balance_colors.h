#pragma once

#include "core/theme/app_theme.h"

#include <QColor>
#include <QtGlobal>

namespace borvik {

// The colours that give a ledger amount or status its meaning, by the
// brightness of the theme.
class BalanceColors {
public:
    explicit BalanceColors(Brightness brightness) : m_dark(brightness == Brightness::dark) {}
    static BalanceColors of(const ThemeData& theme) { return BalanceColors(theme.brightness); }
    static BalanceColors current() { return of(AppTheme::current()); }

    // The customer owes.
    QColor debtColor() const;
    // The customer has paid ahead.
    QColor advanceColor() const;
    QColor warningColor() const;
    QColor overdueColor() const;
    // Nothing owed.
    QColor settledColor() const;

    // By the sign of a balance in tiyin: owed, ahead or settled.
    QColor balanceColor(qint64 balance) const;

private:
    bool m_dark;
};

}  // namespace borvik
