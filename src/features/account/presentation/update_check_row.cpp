/*
 * Builds the row that checks for an update on demand and tells the outcome in words below its
 * button. The check button's action starts the request, and its completion sets the text, reveals
 * the download button when a build is available and stores the link for it. Each completed check
 * is also passed to updateInfoProvider if that is already built, so the Profile banner and this
 * row agree.
 */
#include "features/account/presentation/update_check_row.h"

#include "core/utils/async_step.h"
#include "data/remote/api_client.h"
#include "data/remote/update_check.h"
#include "features/account/update_check_providers.h"
#include "features/auth/session_providers.h"
#include "l10n/texts/account_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/service_link.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::account;

QWidget* makeUpdateCheckRow(ProviderContainer& container, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("updateCheck"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* check = new AppButton(t::checkForUpdates(), row);
    check->setObjectName(QStringLiteral("checkForUpdates"));
    check->setVariant(AppButton::Variant::text);
    auto* result = new QLabel(row);
    result->setObjectName(QStringLiteral("updateCheckResult"));
    result->setWordWrap(true);
    result->setTextFormat(Qt::PlainText);
    result->hide();
    auto* download = new AppButton(t::tapToDownload(), row);
    download->setObjectName(QStringLiteral("downloadUpdate"));
    download->setVariant(AppButton::Variant::text);
    download->hide();
    column->addWidget(check, 0, Qt::AlignLeft);
    column->addWidget(result);
    column->addWidget(download, 0, Qt::AlignLeft);

    ProviderContainer* root = &container;
    // Both actions outlive this function, so the link they exchange lives in a shared string. It
    // stays empty until a check finds a build, and the download action does nothing while it is
    // empty.
    auto url = std::make_shared<QString>();
    download->setAction([download, root, url] {
        if (!url->isEmpty()) openServiceLink(download, *root, *url);
    });
    check->setAction([check, result, download, root, url] {
        check->setLoading(true);
        result->setText(t::checkingForUpdates());
        result->show();
        // Takes away the offer of an earlier check, so its link cannot be opened while the new one
        // runs; only an available build brings the button back.
        download->hide();
        QFuture<UpdateCheckResult> running;
        try {
            running = runUpdateCheck(*root->read(apiClientProvider), comparableBuild(runningBuildNumber()));
        } catch (...) {
            // If the client cannot be made, a finished default result stands in for the answer.
            // The completion below then still runs and takes the button out of its loading state.
            running = QtFuture::makeReadyFuture(UpdateCheckResult{});
        }
        whenDone(running, check, [check, result, download, url, root](QFuture<UpdateCheckResult>& done) {
            // Keeps its default value when takeResult throws, so a failed request also passes
            // through the switch and the provider update.
            UpdateCheckResult found;
            try {
                found = takeResult(done);
            } catch (...) {
            }
            check->setLoading(false);
            switch (found.outcome) {
            case UpdateCheckResult::Outcome::available:
                *url = found.info->url;
                result->setText(t::updateAvailable().arg(found.info->version));
                download->setVisible(true);
                break;
            case UpdateCheckResult::Outcome::upToDate: result->setText(t::upToDate()); break;
            case UpdateCheckResult::Outcome::nonePublished: result->setText(t::noUpdatePublished()); break;
            // Names the version but leaves the link unset and the download button hidden. Like the
            // available outcome, this one has to come with info, since it is dereferenced without
            // a test.
            case UpdateCheckResult::Outcome::linkRefused:
                result->setText(t::updateLinkRefused().arg(found.info->version));
                break;
            case UpdateCheckResult::Outcome::failed: result->setText(t::updateCheckFailed()); break;
            }
            // The Profile's banner shows what this check found, not an
            // older offer; a banner not yet shown asks on its own.
            if (root->isBuilt(updateInfoProvider)) {
                std::optional<UpdateInfo> offered;
                // Any outcome other than available writes an empty offer. If the banner was
                // offering a build and this check then fails, the banner disappears.
                if (found.outcome == UpdateCheckResult::Outcome::available) offered = found.info;
                root->read(updateInfoProvider)->setValue(std::move(offered));
            }
        });
    });
    return row;
}

}  // namespace borvik
