/*
 * Checks the debts and payments list screens against a database filled through the fixture. Each
 * test seeds its rows first, opens a screen of fixed size, and then spins the event loop until the
 * model or a label shows the expected state, since rows arrive asynchronously. Long lists are made
 * by cloning one stored row in SQL, and scrolling to the bottom is what brings in further pages.
 * The expected counts and totals follow from the seeded amounts, which are a hundred times the
 * figure displayed.
 */
#include "features/ledger/ledger_labels.h"
#include "features/settings/settings_providers.h"
#include "features/ledger/ledger_rows.h"
#include "l10n/app_l10n.h"
#include "features/ledger/presentation/debts_screen.h"
#include "features/ledger/presentation/payments_screen.h"
#include "ledger_ui_support.h"
#include "shared/widgets/screen_widgets.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QScrollBar>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::awaitUi;
using testing::spinUntil;

class LedgerListsTest : public LedgerUiFixture {
protected:
    // `copies` more rows like the stored row `id` of `table`, straight into
    // the table; with a day column, one a day further back each.
    void copyRow(const QString& table, const QString& id, int copies, const QString& dayColumn = {}) {
        // Reading the column names from the schema lets the copy carry every column without a list
        // to maintain here.
        const QStringList columns = awaitUi(m_db->read([table](Connection& c) {
            QStringList names;
            c.forEachRow(QStringLiteral("PRAGMA table_info(%1)").arg(table), {},
                         [&](const RowView& r) { names << r.text("name"); });
            return names;
        }));
        QStringList values = columns;
        // Each column name selects its own value from the source row, so only the entries replaced
        // here differ. The ids run copy-1, copy-2 and so on, so a second call on the same table
        // repeats them.
        values[columns.indexOf(QStringLiteral("id"))] = QStringLiteral("'copy-' || n.i");
        if (!dayColumn.isEmpty()) {
            // With a source day of 2024-03-10, copy 1 gets 2024-03-09 and copy 2 gets 2024-03-08.
            values[columns.indexOf(dayColumn)] = QStringLiteral("date(%1, '-' || n.i || ' days')").arg(dayColumn);
        }
        // Identifiers can't be bound as SQL parameters, so they are spliced into the text, while
        // the id and the count are bound. The recursion starts from an unconditional 1, so even a
        // count of zero inserts one row.
        awaitUi(m_db->customStatement(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                           "INSERT INTO %1 (%2) SELECT %3 FROM %1, n WHERE %1.id = ?1")
                .arg(table, columns.join(u','), values.join(u',')),
            {id, copies}, {table}));
    }

    template <class Screen>
    std::unique_ptr<Screen> open() {
        auto screen = std::make_unique<Screen>(container(), m_host.get());
        screen->resize(800, 700);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
};

// The header's total follows "Always with tiyin" as the rows do, at once.
TEST_F(LedgerListsTest, theDebtsHeaderFollowsAlwaysWithTiyinAtOnce) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 45000000, QDate(2024, 3, 10));
    auto screen = open<DebtsScreen>();
    ASSERT_TRUE(spinUntil([&] { return screen->totalLabel()->text().contains(QStringLiteral("450 000")); }));
    // The short form is also a substring of the long one, so the wait above can't tell them apart.
    EXPECT_FALSE(screen->totalLabel()->text().contains(QStringLiteral("450 000,00")));
    container().read(moneyTiyinProvider)->set(true);
    // Checked without spinning the event loop, so a label that updated on a later event would fail
    // here.
    EXPECT_TRUE(screen->totalLabel()->text().contains(QStringLiteral("450 000,00")));
    container().read(moneyTiyinProvider)->set(false);
    EXPECT_FALSE(screen->totalLabel()->text().contains(QStringLiteral("450 000,00")));
}

TEST_F(LedgerListsTest, theDebtsListLoadsPagesOnScrollAndKeepsItsPlaceThroughAChange) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt first = addDebt(ali.id, 100000, QDate(2024, 3, 10));
    // 449 copies and the original make 450 debts of 1 000 each, 450 000 in total.
    copyRow(QStringLiteral("debts"), first.id, 449, QStringLiteral("debt_date"));

    auto screen = open<DebtsScreen>();
    // Stays attached through every page load and the later change, and aborts if the model breaks
    // the item model contract.
    QAbstractItemModelTester tester(screen->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() > 0; }));
    EXPECT_EQ(screen->model()->rowCount(), ListWindow::kPageSize) << "a first page, not the whole list";
    // The bar tells of every entry, loaded or not.
    EXPECT_EQ(screen->countLabel()->text(), countLabel(450, AppL10n::of()));
    EXPECT_TRUE(screen->totalLabel()->text().contains(QStringLiteral("450 000")));

    QListView* list = screen->list();
    list->scrollToBottom();
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 2 * ListWindow::kPageSize; }));
    list->scrollToBottom();
    // The third page is the last, which holds only while the page size lies between 150 and 224.
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 450; }));
    QStringList ids;
    for (const Debt& d : screen->model()->rows()) ids << d.id;
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 450) << "no entry twice";

    // Row 300 lies well below row 120, which changes later, so any shift of the rows above would
    // show in the selection or the scroll position.
    list->setCurrentIndex(screen->model()->index(300, 0));
    list->scrollTo(screen->model()->index(300, 0), QAbstractItemView::PositionAtTop);
    const int scroll = list->verticalScrollBar()->value();
    const QString selected = screen->model()->item(300).id;
    int resets = 0;
    QObject::connect(screen->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    const QString changed = screen->model()->item(120).id;
    tick();
    awaitUi(container().read(debtRepositoryProvider)->cancel(changed));
    // Waits on the model itself, as the finished write doesn't prove that the screen has caught
    // up.
    ASSERT_TRUE(spinUntil([&] { return screen->model()->item(120).status == DebtStatus::cancelled; }));
    EXPECT_EQ(screen->model()->rowCount(), 450);
    EXPECT_EQ(screen->model()->item(list->currentIndex().row()).id, selected);
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(screen->countLabel()->text(), countLabel(450, AppL10n::of())) << "a cancelled entry still counts";
    // The cancelled debt leaves the total but not the count: 450 000 less 1 000.
    EXPECT_TRUE(screen->totalLabel()->text().contains(QStringLiteral("449 000")));
}

TEST_F(LedgerListsTest, aPaymentsDayCutByThePageShowsTheWholeDaysTotal) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    // Without a day column the copies keep the original's date.
    const PaymentResult one = pay(ali.id, 1000, QDate(2024, 3, 10));
    // 250 payments on one day, so the first page ends inside it.
    copyRow(QStringLiteral("payments"), one.payment.id, 249);
    pay(ali.id, 7000, QDate(2024, 3, 9));

    auto screen = open<PaymentsScreen>();
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() > 0; }));
    ASSERT_TRUE(screen->model()->item(0).isHeader());
    // 250 payments of 1000 each, though not all of them are loaded yet.
    EXPECT_EQ(screen->model()->item(0).dayTotal, 250000);
    EXPECT_LT(screen->model()->rowCount(), 252) << "the day is cut by the first page";

    screen->list()->scrollToBottom();
    // 251 payments and two day headers. The first day fills rows 0 to 250, so the second header is
    // row 251.
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 253; }));
    EXPECT_EQ(screen->model()->item(0).dayTotal, 250000);
    EXPECT_EQ(screen->model()->item(251).dayTotal, 7000);
}

}  // namespace
}  // namespace borvik
