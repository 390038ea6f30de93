#include "core/http/http_transport.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "features/account/presentation/update_check_row.h"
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

// The service's update document, or no answer at all.
class UpdateDocumentFake : public HttpTransport {
public:
    std::optional<nlohmann::json> document;  // none: the connection fails
    int asked = 0;

    void send(const HttpCall&, QObject* owner, Done done) override {
        ++asked;
        HttpAnswer answer;
        if (document) {
            answer.status = 200;
            answer.body = QByteArray::fromStdString(document->dump());
        } else {
            answer.failure = HttpTransportFailure::connectionError;
            answer.error = QStringLiteral("refused");
        }
        QTimer::singleShot(0, owner, [done, answer] { done(answer); });
    }
};

// About's "Check for updates" says what it found: a newer version to
// download, none, or that the check failed (which the banner never says).
TEST(AboutUpdateCheck, saysWhatTheCheckFound) {
    AppL10n::setActive(L10nKind::en);
    struct Case {
        const char* what;
        std::optional<nlohmann::json> document;
        const char* shown;
        bool download;
    };
    const Case cases[] = {
        {"newer", nlohmann::json{{"version", "1.5.0"}, {"build", 900}, {"url", "https://borvik.uz/get"}},
         "Update available: v1.5.0", true},
        {"the same", nlohmann::json{{"version", "1.4.1"}, {"build", 0}, {"url", "https://borvik.uz/get"}},
         "You have the latest version.", false},
        {"no answer", std::nullopt, "Couldn't check for updates. Check the connection and try again.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto service = std::make_shared<UpdateDocumentFake>();
        service->document = c.document;
        InMemorySecureStorage storage;
        ProviderContainer container{std::vector<ProviderOverride>{overrideWith(apiClientProvider, [&](Ref&) {
            return std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&storage),
                                               QUrl(QStringLiteral("http://127.0.0.1:1")), ApiClient::Timeouts{},
                                               service);
        })}};
        QWidget window;
        std::unique_ptr<QWidget> row(makeUpdateCheckRow(container, &window));
        window.show();
        auto* check = row->findChild<AppButton*>(QStringLiteral("checkForUpdates"));
        auto* result = row->findChild<QLabel*>(QStringLiteral("updateCheckResult"));
        auto* download = row->findChild<AppButton*>(QStringLiteral("downloadUpdate"));
        ASSERT_TRUE(check && result && download);
        EXPECT_FALSE(result->isVisible());
        check->click();
        ASSERT_TRUE(testing::waitUntil([&] { return result->text() == QString::fromUtf8(c.shown); }))
            << result->text().toStdString();
        EXPECT_EQ(service->asked, 1);
        EXPECT_EQ(download->isVisible(), c.download);
    }
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
