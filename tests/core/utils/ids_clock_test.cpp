#include "core/utils/clock.h"
#include "core/utils/ids.h"

#include <QDateTime>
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

// The activity log's and the sync notes' ids: the same form, led by the
// moment they were made, so each new row goes in at the end of its index.
TEST(NewTimeOrderedId, isAVersion7UuidLedByTheMomentItWasMade) {
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QString previous;
    for (int i = 0; i < 2000; ++i) {
        const QString id = newTimeOrderedId();
        ASSERT_TRUE(shape.match(id).hasMatch()) << id.toStdString();
        // Ids of an earlier millisecond sort first; within one, in any order.
        if (!previous.isEmpty()) ASSERT_GE(id.left(13), previous.left(13));
        previous = id;
        seen.insert(id);
    }
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_EQ(seen.size(), 2000);
    const qint64 made = (previous.left(8) + previous.mid(9, 4)).toLongLong(nullptr, 16);
    EXPECT_GE(made, before);
    EXPECT_LE(made, after);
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
