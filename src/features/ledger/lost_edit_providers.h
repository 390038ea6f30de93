#pragma once

#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "data/sync/lost_edits.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace borvik {

// The signed-in user's edits that the sync did not keep, newest first: all of
// them (the bell) and those of one record (its screen).
extern const StreamProvider<QList<LostEdit>> lostEditsProvider;
extern const ProviderFamily<QString, AsyncController<QList<LostEdit>>> recordLostEditsProvider;

// Their writes: an edit applied again from the record as it now stands, or put
// aside. Null while nobody is signed in.
class LostEditsController {
public:
    explicit LostEditsController(ProviderContainer& container) : m_container(container) {}
    QFuture<void> reapply(const QString& id);
    QFuture<void> dismiss(const QString& id);

private:
    ProviderContainer& m_container;
};
extern const Provider<LostEditsController> lostEditsControllerProvider;

}  // namespace borvik
