/*
 * Checks the links opened for a phone number and the sorting of window widths into screen sizes. A
 * Recorder stands in for the launcher: it keeps each URL it is given and answers with a ready
 * future, so results can be read without an event loop.
 */
#include <gtest/gtest.h>

#include <QFuture>

#include <stdexcept>

#include "core/utils/breakpoints.h"
#include "core/utils/contact_links.h"

using namespace borvik;

namespace {

struct Recorder {
    QList<QUrl> opened;
    bool answer = true;
    // The launcher holds a pointer to this Recorder, which must outlive the links; answer is read
    // at each opening, not when the links are made.
    ContactLinks links() {
        return ContactLinks([this](const QUrl& url) {
            opened.append(url);
            return QtFuture::makeReadyFuture(answer);
        });
    }
};

// Spaces, brackets and dashes are dropped from the number. Nine digits count as a local number and
// get +998 in front, so "90 123 45 67" becomes +998901234567; other lengths only have a plus
// ensured, as 12345 shows.
TEST(ContactLinks, callSmsAndTelegramCarryTheStoredFormOfThePhone) {
    const struct {
        const char* name;
        const char* phone;
        const char* digits;
    } cases[] = {
        {"fullUzbekNumber", "+998 90 123-45-67", "+998901234567"},
        {"localNineDigitsGetTheCountryCode", "90 123 45 67", "+998901234567"},
        {"bracketsAndDashes", "(90) 123-45-67", "+998901234567"},
        {"foreignNumberKeepsItsCode", "+7 912 345 67 89", "+79123456789"},
        {"shortNumberAsTyped", "12345", "+12345"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Recorder r;
        const auto links = r.links();
        const QString phone = QString::fromUtf8(test.phone);
        const QString digits = QString::fromLatin1(test.digits);
        EXPECT_TRUE(links.call(phone).result());
        EXPECT_TRUE(links.sms(phone).result());
        EXPECT_TRUE(links.telegram(phone).result());
        ASSERT_EQ(r.opened.size(), 3);
        EXPECT_EQ(r.opened[0].toString(), QStringLiteral("tel:") + digits);
        EXPECT_EQ(r.opened[1].toString(), QStringLiteral("sms:") + digits);
        EXPECT_EQ(r.opened[2].toString(), QStringLiteral("https://t.me/") + digits);
    }
}

// A caller can read result() without catching: a refusal, a launcher that throws before returning
// a future, a future that holds an exception and an empty launcher all give false.
TEST(ContactLinks, launcherRefusalAndFailureReadAsFalse) {
    Recorder r;
    r.answer = false;
    EXPECT_FALSE(r.links().call(QStringLiteral("901234567")).result());

    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // void.
    ContactLinks throwing([](const QUrl&) -> QFuture<bool> { throw std::runtime_error("no launcher"); });
    EXPECT_FALSE(throwing.call(QStringLiteral("901234567")).result());

    ContactLinks failing([](const QUrl&) {
        return QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(std::runtime_error("x")));
    });
    EXPECT_FALSE(failing.sms(QStringLiteral("901234567")).result());

    EXPECT_FALSE(ContactLinks({}).call(QStringLiteral("1")).result());
}

// Each limit belongs to the larger size: 600 is a tablet and 1100 a desktop. Widths are not
// rounded, so 599.5 is still mobile. NaN compares false with every limit and ends as desktop.
TEST(Breakpoints, sortsWidthsIntoThreeSizes) {
    const struct {
        double width;
        ScreenSize size;
    } cases[] = {{0, ScreenSize::mobile},     {599, ScreenSize::mobile},
                 {599.5, ScreenSize::mobile}, {600, ScreenSize::tablet},
                 {1099, ScreenSize::tablet},  {1100, ScreenSize::desktop},
                 {4000, ScreenSize::desktop}, {std::numeric_limits<double>::quiet_NaN(), ScreenSize::desktop}};
    for (const auto& c : cases) {
        EXPECT_EQ(Breakpoints::of(c.width), c.size) << c.width;
    }
    EXPECT_EQ(toString(ScreenSize::tablet), QStringLiteral("ScreenSize.tablet"));
}

}  // namespace
