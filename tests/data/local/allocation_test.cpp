/*
 * Checks the two steps that turn debts and payments into stored allocation rows, using plain
 * values and no database. A table of cases runs allocateFifo, which spreads payments over debts,
 * and compares both the lines and what remains on each debt. The later tests pass wanted lines and
 * existing rows to diffAllocations and check which rows it would insert, update or delete. The
 * back-dating example links the two: the lines expected from the spread are the wanted input of
 * the first diff test.
 */
#include "core/utils/allocation.h"

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"
#include "support/test_names.h"

using namespace borvik;

namespace {

inline void PrintTo(const AllocationLine& line, std::ostream* os) {
    *os << line.toString().toStdString();
}

// Only the distance between two of these moments matters to the cases, as creation time merely
// breaks ties within a day.
QDateTime at(int secs) {
    return QDateTime::fromSecsSinceEpoch(1700000000 + secs, Qt::UTC);
}

// Debts left at the default creation time tie with each other, so on the same day their order
// falls to the id.
AllocatableDebt debt(const char* id, qint64 amount, QDate day, int created = 0) {
    return AllocatableDebt{QString::fromLatin1(id), amount, day, at(created)};
}

AllocatablePayment payment(const char* id, qint64 amount, QDate day, int created = 0) {
    return AllocatablePayment{QString::fromLatin1(id), amount, day, at(created)};
}

// Payment id first, then debt id; both are plain strings, so a swap would compile.
AllocationLine line(const char* p, const char* d, qint64 amount) {
    return AllocationLine{QString::fromLatin1(p), QString::fromLatin1(d), amount};
}

// Debts and payments may be listed out of order on purpose, while lines must be in the order the
// spread produces them. The remaining map needs an entry for every debt, including those that
// received nothing.
struct FifoCase {
    const char* name;
    QList<AllocatableDebt> debts;
    QList<AllocatablePayment> payments;
    QList<AllocationLine> lines;
    QHash<QString, qint64> remaining;
};

class AllocateFifo : public ::testing::TestWithParam<FifoCase> {};

TEST_P(AllocateFifo, spreadsOldestFirst) {
    const FifoCase& c = GetParam();
    const AllocationResult result = allocateFifo(c.debts, c.payments);
    // List equality depends on order, so this checks the sequence of the lines as well as their
    // amounts.
    EXPECT_EQ(result.lines, c.lines) << c.name;
    EXPECT_EQ(result.remaining, c.remaining) << c.name;
}

const QDate mar1(2024, 3, 1), mar5(2024, 3, 5), mar10(2024, 3, 10), mar12(2024, 3, 12), feb28(2024, 2, 28);

// In the first case A is older, so 120000 pays its 100000 and leaves 20000 for B, which still owes
// 30000. In the advance case P2 finds only 30000 open on B, so 10000 of its 40000 appears in no
// line. In the back-dated case C was created last but is dated earliest: P1 pays C 30000 and A
// 90000, then P2 pays A's last 10000 and 30000 of B, leaving 20000. A negative debt keeps its own
// figure, -10, as its remainder.
INSTANTIATE_TEST_SUITE_P(Table, AllocateFifo, ::testing::Values(
    FifoCase{"older debt paid off first",
             {debt("B", 50000, mar5), debt("A", 100000, mar1)},
             {payment("P1", 120000, mar10)},
             {line("P1", "A", 100000), line("P1", "B", 20000)},
             {{"A", 0}, {"B", 30000}}},
    FifoCase{"excess stays as advance",
             {debt("A", 100000, mar1), debt("B", 50000, mar5)},
             {payment("P2", 40000, mar12, 5), payment("P1", 120000, mar10)},
             {line("P1", "A", 100000), line("P1", "B", 20000), line("P2", "B", 30000)},
             {{"A", 0}, {"B", 0}}},
    FifoCase{"back-dated debt moves the spread",
             {debt("A", 100000, mar1), debt("B", 50000, mar5), debt("C", 30000, feb28, 99)},
             {payment("P1", 120000, mar10), payment("P2", 40000, mar12)},
             {line("P1", "C", 30000), line("P1", "A", 90000), line("P2", "A", 10000), line("P2", "B", 30000)},
             {{"A", 0}, {"B", 20000}, {"C", 0}}},
    FifoCase{"same day: earlier creation first",
             {debt("x", 100, mar1, 10), debt("y", 100, mar1, 5)},
             {payment("p", 150, mar5)},
             {line("p", "y", 100), line("p", "x", 50)},
             {{"x", 50}, {"y", 0}}},
    FifoCase{"same day and second: smaller id first",
             {debt("b", 100, mar1, 5), debt("a", 100, mar1, 5)},
             {payment("p", 150, mar5)},
             {line("p", "a", 100), line("p", "b", 50)},
             {{"a", 0}, {"b", 50}}},
    FifoCase{"payments ordered the same way",
             {debt("d", 100, mar1)},
             {payment("late", 80, mar10, 1), payment("early", 80, mar10, 0)},
             {line("early", "d", 80), line("late", "d", 20)},
             {{"d", 0}}},
    FifoCase{"zero and negative payments place nothing",
             {debt("d", 100, mar1)},
             {payment("zero", 0, mar5), payment("neg", -50, mar5)},
             {},
             {{"d", 100}}},
    FifoCase{"zero and negative debts take nothing",
             {debt("z", 0, mar1), debt("n", -10, mar1, 1), debt("d", 100, mar5)},
             {payment("p", 60, mar10)},
             {line("p", "d", 60)},
             {{"z", 0}, {"n", -10}, {"d", 40}}},
    FifoCase{"payment older than the debt still pays it",
             {debt("d", 100, mar10)},
             {payment("p", 30, mar1)},
             {line("p", "d", 30)},
             {{"d", 70}}},
    FifoCase{"no payments",
             {debt("d", 100, mar1)},
             {},
             {},
             {{"d", 100}}}),
    borvik::testing::rowName);

// Rows are matched by the pair of payment and debt, and each pair ends as an insert, an update, a
// delete or nothing.
TEST(DiffAllocations, writesOnlyWhatChanged) {
    // Stored rows after P1 and P2 in the back-dating example, before debt C.
    const QList<ExistingAllocation> existing{
        {QStringLiteral("P1"), QStringLiteral("A"), QStringLiteral("r1"), 100000},
        {QStringLiteral("P1"), QStringLiteral("B"), QStringLiteral("r2"), 20000},
        {QStringLiteral("P2"), QStringLiteral("B"), QStringLiteral("r3"), 30000}};
    const QList<AllocationLine> wanted{line("P1", "C", 30000), line("P1", "A", 90000), line("P2", "A", 10000),
                                       line("P2", "B", 30000)};
    // P1 to A drops from 100000 to 90000, so r1 is updated in place. P1 to B is no longer wanted,
    // so r2 goes. P2 to B stays at 30000, so r3 appears in no list.
    const AllocationDiff diff = diffAllocations(existing, wanted);
    EXPECT_EQ(diff.inserts, (QList<AllocationLine>{line("P1", "C", 30000), line("P2", "A", 10000)}));
    EXPECT_EQ(diff.updates, (QList<QPair<QString, qint64>>{{QStringLiteral("r1"), 90000}}));
    EXPECT_EQ(diff.deletes, QStringList{QStringLiteral("r2")});
}

// A spread that comes out the same must cause no writes at all.
TEST(DiffAllocations, sameRowsGiveAnEmptyDiff) {
    const QList<ExistingAllocation> existing{
        {QStringLiteral("P"), QStringLiteral("D"), QStringLiteral("r1"), 5}};
    const AllocationDiff diff = diffAllocations(existing, {line("P", "D", 5)});
    EXPECT_TRUE(diff.inserts.isEmpty());
    EXPECT_TRUE(diff.updates.isEmpty());
    EXPECT_TRUE(diff.deletes.isEmpty());
}

TEST(DiffAllocations, foldsDuplicateLiveRowsOfOnePair) {
    // A pull can bring a second live row for a pair this device already has.
    const QList<ExistingAllocation> existing{
        {QStringLiteral("P"), QStringLiteral("D"), QStringLiteral("mine"), 70},
        {QStringLiteral("P"), QStringLiteral("D"), QStringLiteral("pulled"), 70}};
    // The first row listed is kept and the later one deleted, even though the amounts agree; the
    // two are not added up to 140.
    const AllocationDiff same = diffAllocations(existing, {line("P", "D", 70)});
    EXPECT_TRUE(same.inserts.isEmpty());
    EXPECT_TRUE(same.updates.isEmpty());
    EXPECT_EQ(same.deletes, QStringList{QStringLiteral("pulled")});

    // A new amount goes to the kept row only, and the duplicate is still deleted.
    const AllocationDiff changed = diffAllocations(existing, {line("P", "D", 40)});
    EXPECT_EQ(changed.updates, (QList<QPair<QString, qint64>>{{QStringLiteral("mine"), 40}}));
    EXPECT_EQ(changed.deletes, QStringList{QStringLiteral("pulled")});

    // With no line wanted for the pair there is no row to keep, so both are deleted, in the order
    // listed.
    const AllocationDiff gone = diffAllocations(existing, {});
    EXPECT_EQ(gone.deletes, (QStringList{QStringLiteral("mine"), QStringLiteral("pulled")}));
}

// Pins the exact text, with the payment before the debt.
TEST(AllocationLine, textForm) {
    EXPECT_EQ(line("p", "d", 12).toString(), QStringLiteral("AllocationLine(p -> d: 12)"));
}

}  // namespace
