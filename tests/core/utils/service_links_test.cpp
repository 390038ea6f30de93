#include "core/utils/service_links.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

TEST(ServiceLinks, onlyHttpsAndTelegramsOwnFormAreLaunched) {
    struct Case {
        const char* link;
        bool launched;
    };
    const Case cases[] = {
        {"https://t.me/borvik_bot?start=AB12CD34", true},
        {"https://borvik.uz/download/borvik-1.4.2.exe", true},
        {"tg:resolve?domain=borvik_bot&start=AB12CD34", true},
        {"http://t.me/borvik_bot?start=AB12CD34", false},
        {"http://borvik.uz/get", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ms-settings:windowsupdate", false},
        {"t.me/borvik_bot", false},
        {"https://user:pass@evil.example/", false},
        {"https:///no-host", false},
        {"tg://../etc", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(launchableServiceLink(QString::fromUtf8(c.link)).has_value(), c.launched);
    }
}

}  // namespace
}  // namespace borvik
