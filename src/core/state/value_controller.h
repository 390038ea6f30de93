#pragma once

#include "core/state/provider.h"

#include <utility>

namespace borvik {

// A controller of one plain value; every assignment notifies.
// @code
//   const Provider<ValueController<DebtFilter>> debtFilterProvider(
//       "debtFilter", [](Ref&) { return std::make_shared<ValueController<DebtFilter>>(DebtFilter::all); });
//   container.read(debtFilterProvider)->setState(DebtFilter::overdue);
// @endcode
template <class T>
class ValueController : public StateNotifier {
public:
    explicit ValueController(T initial = T{}) : m_state(std::move(initial)) {}
    const T& state() const { return m_state; }
    void setState(T value) {
        m_state = std::move(value);
        Q_EMIT changed();
    }

private:
    T m_state;
};

}  // namespace borvik
