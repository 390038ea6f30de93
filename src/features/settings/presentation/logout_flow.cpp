#include "features/settings/presentation/logout_flow.h"

#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "core/state/uncaught_errors.h"
#include "features/auth/unsent_changes.h"
#include "l10n/texts/settings_texts.h"
#include "shared/widgets/write_report.h"

#include <QPointer>
#include <QPromise>

namespace borvik {

QFuture<qint64> countPendingChanges(ProviderContainer& container) { return countUnsentChanges(container); }

QString logoutQuestion(qint64 pending) {
    return pending == 0 ? texts::settings::logOutQuestion() : texts::settings::unsentEntries(pending);
}

QFuture<bool> confirmLogout(QWidget* anchor, ProviderContainer& container, PendingCountSource pending) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto finish = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    QFuture<qint64> count;
    try {
        count = pending(container);
    } catch (...) {
        count = QtFuture::makeExceptionalFuture<qint64>(std::current_exception());
    }
    QPointer<QWidget> guard = anchor;
    ProviderContainer* root = &container;
    // Ask only once the count is known, so a queue of unsent work is never
    // announced as empty.
    count.then(anchor, [guard, root, finish](QFuture<qint64> done) {
        qint64 n = 0;
        try {
            n = done.result();
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("pending changes"));
        }
        if (!guard) return finish(false);
        askFirst(
            guard, {texts::settings::logOut(), logoutQuestion(n), texts::settings::logOut(), true},
            [root, finish] {
                // Bound to no screen: signing out takes the asking one away.
                signOut(*root).then([finish](QFuture<void> out) {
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
    });
    return promise->future();
}

}  // namespace borvik
