#include "features/account/update_check_providers.h"

#include "data/remote/api_client.h"
#include "features/auth/session_providers.h"

namespace borvik {

QString runningBuildNumber() {
#ifdef BORVIK_BUILD_NUMBER
    return QStringLiteral(BORVIK_BUILD_NUMBER);
#else
    return QString();
#endif
}

const FutureProvider<std::optional<UpdateInfo>> updateInfoProvider("updateInfo", [](Ref& ref) {
    // Read, not watched: a new client later does not ask again this run.
    return checkForUpdate(*ref.read(apiClientProvider), comparableBuild(runningBuildNumber()));
});

}  // namespace borvik
