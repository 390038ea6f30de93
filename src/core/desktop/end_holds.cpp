/*
 * Keeps a list of work that the program's end must wait for: hold adds an entry, its token removes
 * that entry by id, and changed tells listeners to look again.
 */
#include "core/desktop/end_holds.h"

#include <QPointer>

#include <algorithm>

namespace borvik {

const Provider<EndHolds> endHoldsProvider("endHolds", [](Ref&) { return std::make_shared<EndHolds>(); });

EndHolds::Token EndHolds::hold(std::function<QString()> why) {
    const quint64 id = m_nextId++;
    m_holds.push_back({id, std::move(why)});
    Q_EMIT changed();
    QPointer<EndHolds> self(this);
    // The token's pointer is null, yet its deleter still runs with the last copy; testing a token
    // for truth therefore gives false even while it holds.
    return Token(nullptr, [self, id](void*) {
        if (!self) return;
        // A token may go on another thread: the holds change on their own.
        QMetaObject::invokeMethod(self, [self, id] {
            if (self) self->release(id);
        });
    });
}

QString EndHolds::why() const { return m_holds.empty() ? QString() : m_holds.back().why(); }

void EndHolds::requestEnd() {
    // Repeated closes end here, so the request is signalled once and stays set.
    if (m_endRequested) return;
    m_endRequested = true;
    Q_EMIT changed();
}

void EndHolds::release(quint64 id) {
    const auto at = std::find_if(m_holds.begin(), m_holds.end(), [id](const Hold& one) { return one.id == id; });
    if (at == m_holds.end()) return;
    m_holds.erase(at);
    Q_EMIT changed();
}

}  // namespace borvik

#include "moc_end_holds.cpp"
