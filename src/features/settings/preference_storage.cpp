#include "features/settings/preference_storage.h"

#include <stdexcept>

namespace borvik {

// Until the settings store is wired in, reading preferences fails like a
// database that cannot open: the controllers keep their defaults.
const Provider<PreferenceStorage> preferenceStorageProvider("preferenceStorage",
                                                            [](Ref&) -> std::shared_ptr<PreferenceStorage> {
                                                                throw std::logic_error("no settings store");
                                                            });

}  // namespace borvik
