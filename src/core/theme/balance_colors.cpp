/*
 * Chooses each ledger colour from a dark and a light value by the brightness given at
 * construction; balanceColor goes by sign alone, so 1 gives the debt colour, -1 the advance colour
 * and 0 the settled one.
 */
#include "core/theme/balance_colors.h"

namespace borvik {

QColor BalanceColors::debtColor() const { return QColor(m_dark ? 0xF87171 : 0xDC2626); }
QColor BalanceColors::advanceColor() const { return QColor(m_dark ? 0x4ADE80 : 0x16A34A); }
QColor BalanceColors::warningColor() const { return QColor(m_dark ? 0xFB923C : 0xEA580C); }
QColor BalanceColors::overdueColor() const { return QColor(m_dark ? 0xFCA5A5 : 0xB91C1C); }
QColor BalanceColors::settledColor() const { return QColor(m_dark ? 0x94A3B8 : 0x64748B); }

QColor BalanceColors::balanceColor(qint64 balance) const {
    if (balance > 0) return debtColor();
    if (balance < 0) return advanceColor();
    return settledColor();
}

}  // namespace borvik
