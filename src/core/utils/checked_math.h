#pragma once

#include <QtNumeric>

#include <limits>
#include <optional>

namespace borvik {

// Arithmetic on amounts. Two needs, two tools:
// - a write checks that the totals it changes still fit in 64 bits and is
//   refused when they would not (checkedAdd, checkedSub);
// - a figure drawn from stored rows cannot refuse anything: a pulled or
//   imported row may hold any value, and one customer must never make a
//   shop-wide screen fail. Those sums clamp to the nearest end of the range
//   (SaturatingSum, saturatingAdd, saturatingSub).

inline std::optional<qint64> checkedAdd(qint64 a, qint64 b) {
    qint64 out = 0;
    if (qAddOverflow(a, b, &out)) return std::nullopt;
    return out;
}

inline std::optional<qint64> checkedSub(qint64 a, qint64 b) {
    qint64 out = 0;
    if (qSubOverflow(a, b, &out)) return std::nullopt;
    return out;
}

inline qint64 saturatingAdd(qint64 a, qint64 b) {
    if (const auto sum = checkedAdd(a, b)) return *sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 saturatingSub(qint64 a, qint64 b) {
    if (const auto difference = checkedSub(a, b)) return *difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// A sum of any number of terms that clamps only once, at the end: it counts
// how often the 64-bit running value wrapped, so terms that overflow and
// come back (a huge debt, then a huge payment) give the exact result, in
// any order.
//
// @code
//   SaturatingSum total;
//   for (const Debt& d : debts) total.add(d.amount);
//   return total.value();
// @endcode
class SaturatingSum {
public:
    void add(qint64 term) {
        qint64 next = 0;
        if (qAddOverflow(m_low, term, &next)) {
            m_wraps += term > 0 ? 1 : -1;
            next = qint64(quint64(m_low) + quint64(term));  // the value modulo 2^64
        }
        m_low = next;
    }
    void subtract(qint64 term) {
        // -term does not exist for the smallest value; take it in two steps.
        if (term == std::numeric_limits<qint64>::min()) {
            add(std::numeric_limits<qint64>::max());
            add(1);
        } else {
            add(-term);
        }
    }
    qint64 value() const {
        if (m_wraps > 0) return std::numeric_limits<qint64>::max();
        if (m_wraps < 0) return std::numeric_limits<qint64>::min();
        return m_low;
    }

private:
    qint64 m_low = 0;
    qint64 m_wraps = 0;
};

}  // namespace borvik
