/*
 * Runs the update check row and the update banner side by side over one provider container whose
 * ApiClient talks to an in-process fake transport. Sharing the container is what lets a check made
 * by one widget reach the other. In each case the banner's own first check finds v1.4.9, then the
 * fake's answer is swapped, the row's button is clicked, and the message, the download button and
 * the banner are compared with the case. The swap has to wait until the banner has appeared, or
 * the first check could receive the second answer.
 */
#include "core/http/http_transport.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "features/account/presentation/update_banner.h"
#include "features/account/presentation/update_check_row.h"
#include "features/account/update_check_providers.h"
#include "features/auth/session_providers.h"
#include "l10n/app_l10n.h"
#include "platform/in_memory_secure_storage.h"
#include "shared/widget_test_support.h"
#include "shared/widgets/app_button.h"

#include <QLabel>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The service's update document, its absence (404), or no answer at all.
class UpdateDocumentFake : public HttpTransport {
public:
    std::optional<nlohmann::json> document;  // none: the connection fails
    int status = 200;
    int asked = 0;

    // The answer is posted to the event loop instead of being given inside the call, so the caller
    // first sees its request pending, as with a real network. The timer is bound to owner: once
    // that object is destroyed, Qt drops the callback.
    void send(const HttpCall&, QObject* owner, Done done) override {
        ++asked;
        HttpAnswer answer;
        // A 404 is still an answer, with a status and a body, so it takes this branch too. An
        // unset document is what stands for a failed connection.
        if (document) {
            answer.status = status;
            answer.body = QByteArray::fromStdString(document->dump());
        } else {
            answer.failure = HttpTransportFailure::connectionError;
            answer.error = QStringLiteral("refused");
        }
        QTimer::singleShot(0, owner, [done, answer] { done(answer); });
    }
};

nlohmann::json publishedDocument(const char* version, int build, const char* url) {
    return nlohmann::json{{"version", version}, {"build", build}, {"url", url}};
}

// About's "Check for updates" says what it found in every case, and the
// Profile's banner, already showing an offer of an earlier check, follows it.
TEST(AboutUpdateCheck, saysWhatTheCheckFoundAndTheBannerFollows) {
    AppL10n::setActive(L10nKind::en);
    struct Case {
        const char* what;
        std::optional<nlohmann::json> document;
        int status;
        const char* shown;
        bool download;
        bool banner;
    };
    const Case cases[] = {
        {"newer", publishedDocument("1.5.0", 900, "https://borvik.uz/get"), 200, "Update available: v1.5.0", true,
         true},
        {"the same", publishedDocument("1.4.1", 0, "https://borvik.uz/get"), 200, "You have the latest version.", false,
         false},
        {"nothing published", nlohmann::json{{"error", {{"code", "NOT_FOUND"}}}}, 404,
         "No update has been published yet.", false, false},
        {"newer behind a plain http link", publishedDocument("1.5.0", 900, "http://borvik.uz/get"), 200,
         "Version 1.5.0 is published, but its download link is not a secure (https) address, so it is not offered.",
         false, false},
        {"no answer", std::nullopt, 200, "Couldn't check for updates. Check the connection and try again.", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh service and container, so the request count starts at zero and no
        // earlier result is left over. The test keeps its own pointer to the service and changes
        // the answers through it.
        auto service = std::make_shared<UpdateDocumentFake>();
        // The run's first check, the banner's, found an update.
        service->document = publishedDocument("1.4.9", 800, "https://borvik.uz/old");
        InMemorySecureStorage storage;
        ProviderContainer container{std::vector<ProviderOverride>{overrideWith(apiClientProvider, [&](Ref&) {
            return std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage),
                                               QUrl(QStringLiteral("http://127.0.0.1:1")), ApiClient::Timeouts{},
                                               service);
        })}};
        QWidget window;
        auto* banner = new UpdateBanner(container, &window);
        // The window is the banner's parent and deletes it. The row is held by a unique_ptr
        // declared after the window, so it is destroyed while the window still exists.
        std::unique_ptr<QWidget> row(makeUpdateCheckRow(container, &window));
        window.show();
        ASSERT_TRUE(testing::waitUntil([&] { return banner->isVisible(); }));
        EXPECT_EQ(banner->title(), QStringLiteral("Update available: v1.4.9"));

        service->document = c.document;
        service->status = c.status;
        auto* check = row->findChild<AppButton*>(QStringLiteral("checkForUpdates"));
        auto* result = row->findChild<QLabel*>(QStringLiteral("updateCheckResult"));
        auto* download = row->findChild<AppButton*>(QStringLiteral("downloadUpdate"));
        ASSERT_TRUE(check && result && download);
        EXPECT_FALSE(result->isVisible());
        check->click();
        ASSERT_TRUE(testing::waitUntil([&] { return result->text() == QString::fromUtf8(c.shown); }))
            << result->text().toStdString();
        // One request came from the banner and one from the click: the button asks the service
        // again instead of repeating the earlier result.
        EXPECT_EQ(service->asked, 2);
        EXPECT_EQ(download->isVisible(), c.download);
        EXPECT_EQ(banner->isVisible(), c.banner);
        if (c.banner) {
            EXPECT_EQ(banner->title(), QStringLiteral("Update available: v1.5.0"));
        }
    }
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
