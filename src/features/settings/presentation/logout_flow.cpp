/*
 * Runs the confirmed log-out as a chain of callbacks: count the unsent changes, ask, sign out. One
 * promise is shared by all the steps, and each way out ends it through the same finish function,
 * with true only after a sign-out that did not fail.
 */
#include "features/settings/presentation/logout_flow.h"

#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"
#include "l10n/texts/settings_texts.h"
#include "shared/widgets/write_report.h"

#include <QPointer>
#include <QPromise>

namespace borvik {

QString logoutQuestion(qint64 pending) {
    return pending == 0 ? texts::settings::logOutQuestion() : texts::settings::unsentEntries(pending);
}

QFuture<bool> confirmLogout(QWidget* anchor, ProviderContainer& container, const UnsentCountSource& pending) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // Must run once on each path: without it the caller's future would never complete. The lambda
    // holds the promise, so it outlives this function.
    auto finish = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    ProviderContainer* root = &container;
    whenUnsentCounted(
        anchor, container, pending,
        [root, finish](QPointer<QWidget> guard, std::optional<qint64> n) {
            // Signing out keeps the local data: an uncounted queue stays too.
            askFirst(
                guard, {texts::settings::logOut(), logoutQuestion(n.value_or(0)), texts::settings::logOut(), true},
                [root, finish] {
                    // Bound to no screen: signing out takes the asking one away.
                    andThen(signOut(*root), [finish](QFuture<void> out) {
                        // waitForFinished() rethrows the exception of a failed sign-out, so true
                        // is reported only when there was none; the failure is reported here and
                        // the caller just gets false.
                        try {
                            out.waitForFinished();
                            finish(true);
                        } catch (...) {
                            reportUncaughtAt(std::current_exception(), QStringLiteral("log out"));
                            finish(false);
                        }
                    });
                },
                [finish] { finish(false); });
        },
        [finish] { finish(false); });
    return promise->future();
}

}  // namespace borvik
