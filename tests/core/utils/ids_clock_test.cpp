#include "core/utils/clock.h"
#include "core/utils/ids.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"

using namespace borvik;

namespace {

TEST(NewId, isAVersion4UuidInLowercase) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString id = newId();
        ASSERT_EQ(id.size(), 36);
        ASSERT_EQ(id.at(14), QLatin1Char('4'));
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 2000);
}

TEST(Clock, fixedClockIsUtcAndReleases) {
    const QDateTime fixed(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
    {
        FixedClock clock(fixed);
        EXPECT_EQ(Clock::nowUtc(), fixed);
        EXPECT_EQ(Clock::nowUtc().timeSpec(), Qt::UTC);
        clock.advanceSecs(86400);
        EXPECT_EQ(Clock::nowUtc(), fixed.addSecs(86400));
    }
    EXPECT_NE(Clock::nowUtc(), fixed.addSecs(86400));
    EXPECT_EQ(Clock::nowUtc().timeSpec(), Qt::UTC);
}

}  // namespace
