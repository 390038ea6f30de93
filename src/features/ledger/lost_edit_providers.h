#pragma once

#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "core/state/value_controller.h"
#include "data/sync/lost_edits.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace borvik {

// How many of the signed-in user's notes the bell lists until asked for all.
inline constexpr int kBellNotes = 50;
// Whether the bell lists all of them ("Show all" was pressed this session).
extern const Provider<ValueController<bool>> lostEditsShowAllProvider;
// The signed-in user's edits that the sync did not keep, newest first: the
// bell's page of them with their number, and those of one record (its screen).
extern const StreamProvider<LostEditPage> lostEditsProvider;
extern const ProviderFamily<QString, AsyncController<QList<LostEdit>>> recordLostEditsProvider;

// Their writes: an edit applied again from the record as it now stands, or put
// aside. Null while nobody is signed in.
class LostEditsController {
public:
    explicit LostEditsController(ProviderContainer& container) : m_container(container) {}
    QFuture<void> reapply(const QString& id);
    // Only over what the note showed: a record changed since is not written.
    QFuture<void> reapply(const LostEdit& shown);
    QFuture<void> dismiss(const QString& id);

private:
    ProviderContainer& m_container;
};
extern const Provider<LostEditsController> lostEditsControllerProvider;

}  // namespace borvik
