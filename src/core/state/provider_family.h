#pragma once

#include "core/state/provider.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

namespace borvik {

// One holder per parameter value, made on first use. A member's value is
// released once nothing follows it; the member itself (a name and a build
// function) stays, as a holder is identified by its address. Key needs operator<.
// @code
//   const auto& holder = debtListProvider({customerId, DebtFilter::all});
//   container.listen(holder, this, [this] { render(); });
// @endcode
template <class Key, class T>
class ProviderFamily {
public:
    using Build = std::function<std::shared_ptr<T>(Ref&, const Key&)>;
    ProviderFamily(QString name, Build build) : m_name(std::move(name)), m_build(std::move(build)) {}

    const Provider<T>& operator()(const Key& key) const {
        auto it = m_members.find(key);
        if (it == m_members.end()) {
            auto build = m_build;
            it = m_members
                     .emplace(key, std::make_unique<Provider<T>>(
                                       m_name, [build, key](Ref& ref) { return build(ref, key); },
                                       ProviderLife::whileFollowed))
                     .first;
        }
        return *it->second;
    }

private:
    QString m_name;
    Build m_build;
    // Holders are read on the UI thread only.
    mutable std::map<Key, std::unique_ptr<Provider<T>>> m_members;
};

}  // namespace borvik
