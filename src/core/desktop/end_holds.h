#pragma once

#include "core/state/provider.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace borvik {

// Work that the program's end must finish rather than cut off: a restore's
// swap of the ledger's file, which stopped half-way would leave no ledger.
// Everything else under way when the window closes is cancelled. While a
// hold is taken, closing the window keeps it and says what it finishes
// (DesktopShell), and the program ends once the last hold is released.
class EndHolds : public QObject {
    Q_OBJECT
public:
    // Released when the last copy of the token goes, on this object's thread.
    using Token = std::shared_ptr<void>;

    // `why` gives what the window says while it waits for this work, in the
    // language shown at that moment.
    Token hold(std::function<QString()> why);
    bool held() const { return !m_holds.empty(); }
    // What the newest hold's work says; empty when none is held.
    QString why() const;

    // The window was closed while a hold was taken: the program ends as
    // soon as none is. Work that would start more (a sync after a restore)
    // leaves it undone.
    void requestEnd();
    bool endRequested() const { return m_endRequested; }

Q_SIGNALS:
    // A hold was taken or released, or the end was asked for.
    void changed();

private:
    struct Hold {
        quint64 id;
        std::function<QString()> why;
    };
    void release(quint64 id);

    std::vector<Hold> m_holds;
    quint64 m_nextId = 1;
    bool m_endRequested = false;
};

// The one set of holds, shared by the work that takes them and the window.
extern const Provider<EndHolds> endHoldsProvider;

}  // namespace borvik
