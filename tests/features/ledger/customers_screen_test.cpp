/*
 * Checks the customer list at two levels. The model tests feed successive lists to setRows and
 * watch the signals, to show that rows are merged by id without a reset, which is what lets views
 * keep their selection and scroll position. The screen tests build the real screen at a chosen
 * width, change data or the shared query (search, filter, sort), and turn the event loop until the
 * rows, the empty panel or the detail pane follow. Updates arrive asynchronously, so a result is
 * waited for before anything that depends on it is read.
 */
#include "features/ledger/customers_model.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/customers_screen.h"
#include "ledger_ui_support.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/screen_widgets.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::awaitUi;
using testing::spinUntil;

// Sets only what the merge tests compare; the other fields keep their defaults.
CustomerListItem row(const QString& id, const QString& name, qint64 balance) {
    CustomerListItem item;
    item.customer.id = id;
    item.customer.fullName = name;
    item.balance = balance;
    return item;
}

QStringList idsOf(const CustomersModel& model) {
    QStringList ids;
    for (const CustomerListItem& item : model.rows()) ids << item.customer.id;
    return ids;
}

// Each step starts from the rows the step before it left, so the order of the steps matters. The
// index on "c" must move with it through rows 2, 2, 0, 1 and 2.
TEST(CustomersModelMerge, resultsMergeByIdAndKeepTheSelectedRow) {
    CustomersModel model;
    // Attached while the model is still empty, so that it also checks the first fill. It aborts
    // the run when a signal does not agree with the rows, such as an insert announced at the wrong
    // place.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows({row("a", "A", 5), row("b", "B", 4), row("c", "C", 3), row("d", "D", 2)});
    // Qt moves a persistent index along with announced moves, inserts and removes, but a model
    // reset invalidates it. It stands in here for a view's selected row.
    QPersistentModelIndex selected(model.index(2, 0));  // "c"
    int resets = 0;
    // Connected after the first fill, so only resets caused by the steps are counted.
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    const struct {
        const char* name;
        QList<CustomerListItem> next;
    } steps[] = {
        {"oneBalanceChanges", {row("a", "A", 5), row("b", "B", 4), row("c", "C", 30), row("d", "D", 2)}},
        {"reorder", {row("c", "C", 30), row("a", "A", 5), row("b", "B", 4), row("d", "D", 2)}},
        {"insertAndRemove", {row("e", "E", 99), row("c", "C", 30), row("a", "A", 5), row("f", "F", 1)}},
        {"newAtTheEnds", {row("g", "G", 100), row("e", "E", 99), row("c", "C", 30), row("a", "A", 5), row("f", "F", 1),
                          row("h", "H", 0)}},
    };
    for (const auto& step : steps) {
        model.setRows(step.next);
        QStringList expected;
        for (const CustomerListItem& item : step.next) expected << item.customer.id;
        EXPECT_EQ(idsOf(model), expected) << step.name;
        ASSERT_TRUE(selected.isValid()) << step.name;
        EXPECT_EQ(model.item(selected.row()).customer.id, QStringLiteral("c")) << step.name;
        // The first step raises the balance of "c" from 3 to 30 and the later steps keep it, so a
        // row that was moved but not updated would fail here.
        EXPECT_EQ(model.item(selected.row()).balance, 30) << step.name;
    }
    EXPECT_EQ(resets, 0);
    // Once the row itself is removed, the index must become invalid and not slide to a neighbour.
    model.setRows({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(selected.isValid());
}

// Every row is passed in again, but only "b" differs, going from 4 to 40. The reported ranges are
// spread out into single rows, so a signal covering rows 0 to 2 would give 0, 1, 2 and fail, and
// so would a second signal for row 1.
TEST(CustomersModelMerge, aChangedRowAloneRepaints) {
    CustomersModel model;
    model.setRows({row("a", "A", 5), row("b", "B", 4), row("c", "C", 3)});
    QList<int> repainted;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int r = from.row(); r <= to.row(); ++r) repainted << r;
                     });
    model.setRows({row("a", "A", 5), row("b", "B", 40), row("c", "C", 3)});
    EXPECT_EQ(repainted, QList<int>{1});
}

class CustomersScreenTest : public LedgerUiFixture {
protected:
    // The host is resized before the screen is built, so the screen finds the final width when it
    // picks its layout. The caller owns the screen and must let it go before the host, which a
    // local in a test does.
    std::unique_ptr<CustomersScreen> open(int width) {
        // Inside the host window, whose width picks the layout.
        m_host->resize(width, 800);
        auto screen = std::make_unique<CustomersScreen>(container(), m_host.get());
        screen->resize(width, 800);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
    // Names in model order, so one comparison covers both the filter and the sort.
    QStringList shownNames(CustomersScreen& screen) {
        QStringList names;
        for (const CustomerListItem& item : screen.model()->rows()) names << item.customer.fullName;
        return names;
    }
    // Empty when the results area shows something other than an empty panel, so callers can poll
    // it while the list is still up. The title is taken to be the second label inside the panel.
    QString emptyTitle(CustomersScreen& screen) {
        auto* empty = qobject_cast<EmptyState*>(screen.results()->currentWidget());
        if (!empty) return {};
        return empty->findChildren<QLabel*>().value(1)->text();
    }
};

// The widths sit at the edges: 599 is still mobile, 1099 still tablet, and 1100 is the first
// desktop width. Only mobile has the floating button and only desktop shows the table; the other
// two show the list.
TEST_F(CustomersScreenTest, layoutFollowsTheWindowWidth) {
    const struct {
        const char* name;
        int width;
        ScreenSize layout;
        bool fab;
        bool table;
    } cases[] = {
        {"mobile", 599, ScreenSize::mobile, true, false},
        {"tablet", 1099, ScreenSize::tablet, false, false},
        {"desktop", 1100, ScreenSize::desktop, false, true},
    };
    for (const auto& c : cases) {
        auto screen = open(c.width);
        EXPECT_EQ(screen->layoutClass(), c.layout) << c.name;
        EXPECT_EQ(screen->floatingAddButton() != nullptr, c.fab) << c.name;
        // The cast gives both branches one common type, since a table view and a list view pointer
        // do not convert to each other.
        EXPECT_EQ(screen->resultsView(), c.table ? static_cast<QWidget*>(screen->table()) : screen->list()) << c.name;
    }
}

// The data gives each sort its own order. The balances are Zulfiya 900000, Ali 100000 and Bek
// -50000, as he paid without owing. The dates run the other way, with Bek the latest on 3 March
// and Zulfiya the earliest on 1 March.
TEST_F(CustomersScreenTest, filtersAndSortsSelectAndOrderTheRows) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Customer bek = addCustomer(QStringLiteral("Bek"));
    const Customer zul = addCustomer(QStringLiteral("Zulfiya"));
    addDebt(zul.id, 900000, QDate(2024, 3, 1));
    addDebt(ali.id, 100000, QDate(2024, 3, 2));
    pay(bek.id, 50000, QDate(2024, 3, 3));
    const Customer old = addCustomer(QStringLiteral("Old"));
    // Archived, so "Old" must be missing from the first three cases and appear under the archive
    // chip alone.
    awaitUi(container().read(customerRepositoryProvider)->setArchived(old.id, true));
    auto screen = open(1280);

    const struct {
        const char* name;
        int filterChip;
        CustomerSort sort;
        QStringList expected;
    } cases[] = {
        {"allByBalance", 0, CustomerSort::balance, {"Zulfiya", "Ali", "Bek"}},
        {"allByName", 0, CustomerSort::name, {"Ali", "Bek", "Zulfiya"}},
        {"allByActivity", 0, CustomerSort::lastActivity, {"Bek", "Ali", "Zulfiya"}},
        {"debtors", 1, CustomerSort::balance, {"Zulfiya", "Ali"}},
        {"advance", 2, CustomerSort::balance, {"Bek"}},
        {"archive", 3, CustomerSort::name, {"Old"}},
    };
    // The cases share one screen, and the chip and the sort are set one after the other. The list
    // may pass through a mix of the old and new settings, so the test waits for the expected names
    // instead of reading them once.
    for (const auto& c : cases) {
        screen->filterChips()->chip(c.filterChip)->click();
        container().read(customerQueryProvider)->setSort(c.sort);
        EXPECT_TRUE(spinUntil([&] { return shownNames(*screen) == c.expected; }))
            << c.name << ": " << shownNames(*screen).join(u',').toStdString();
    }
}

TEST_F(CustomersScreenTest, typingSearchesOnceAfterThePauseAndEmptyStatesTellWhy) {
    addCustomer(QStringLiteral("Abdulla"));
    addCustomer(QStringLiteral("Botir"));
    auto screen = open(800);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 2; }));
    QList<QString> searches;
    // Records the search text at each change of the query, so a search sent for "ab" would show up
    // as an extra entry.
    container().listen(customerQueryProvider, screen.get(),
                       [&] { searches << container().read(customerQueryProvider)->state().search; });
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("ab"));
    QTest::keyClicks(screen->searchField()->lineEdit(), QStringLiteral("d"));
    ASSERT_TRUE(spinUntil([&] { return !searches.isEmpty(); }));
    // Leaves time for a second, late search to arrive; checking straight after the first one could
    // miss it.
    QTest::qWait(300);
    EXPECT_EQ(searches, QList<QString>{QStringLiteral("abd")}) << "one query, with the whole text";
    EXPECT_TRUE(spinUntil([&] { return shownNames(*screen) == QStringList{QStringLiteral("Abdulla")}; }));

    screen->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(spinUntil([&] { return emptyTitle(*screen) == QStringLiteral("Hech narsa topilmadi"); }));

    // Neither customer has a debt, so the debtors chip leaves the list empty with no search text.
    // The panel must then be the one that offers to add a customer, not the one that says nothing
    // was found.
    screen->searchField()->setText({});
    screen->filterChips()->chip(1)->click();
    EXPECT_TRUE(spinUntil([&] { return emptyTitle(*screen) == QStringLiteral("Hali mijoz yo'q"); }))
        << "no debtors and no search: the first-customer panel with its button";
    auto* empty = qobject_cast<EmptyState*>(screen->results()->currentWidget());
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(empty->button(), nullptr);
}

TEST_F(CustomersScreenTest, aChangeToOneCustomerKeepsTheSelectionAndTheScrollPosition) {
    // The numbers are padded to two digits so that sorting by name follows them: "Customer 02"
    // comes before "Customer 10", which would be the other way round without the zero. Row 40 is
    // therefore "Customer 40".
    for (int i = 0; i < 60; ++i) addCustomer(QStringLiteral("Customer %1").arg(i, 2, 10, QLatin1Char('0')));
    container().read(customerQueryProvider)->setSort(CustomerSort::name);
    auto screen = open(800);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 60; }));
    QListView* list = screen->list();
    list->setCurrentIndex(screen->model()->index(40, 0));
    list->scrollTo(screen->model()->index(40, 0), QAbstractItemView::PositionAtTop);
    const int scroll = list->verticalScrollBar()->value();
    // At a position of 0 the comparison at the end would also hold after a jump to the top, so the
    // test insists on a scrolled list first.
    ASSERT_GT(scroll, 0);
    const QString selectedId = screen->model()->item(40).customer.id;

    // Row 10 lies above the visible part, and with the sort by name a new balance does not move
    // it. Any change of selection or scroll position would therefore come from how the update was
    // applied.
    addDebt(screen->model()->item(10).customer.id, 100000, QDate(2024, 3, 10));
    ASSERT_TRUE(spinUntil([&] { return screen->model()->item(10).balance == 100000; }));
    EXPECT_EQ(screen->model()->item(list->currentIndex().row()).customer.id, selectedId);
    EXPECT_EQ(list->verticalScrollBar()->value(), scroll);
}

TEST_F(CustomersScreenTest, onDesktopAnOpenedOrAddedCustomerShowsInThePane) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    auto screen = open(1280);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 1; }));
    screen->openCustomer(0);
    ASSERT_NE(screen->detailPane(), nullptr);
    EXPECT_EQ(screen->detailPane()->customerId(), ali.id);

    screen->addCustomer();
    auto* form = topOverlay<CustomerFormSheet>();
    ASSERT_NE(form, nullptr);
    form->nameField()->setText(QStringLiteral("Nodira"));
    form->save();
    // The new customer's id is not known here, so the test waits for the pane to leave Ali. It
    // asks for the pane anew on each turn, in case it has been replaced.
    ASSERT_TRUE(spinUntil([&] { return screen->detailPane() && screen->detailPane()->customerId() != ali.id; }));
    // The pane and the shared selection must name the same customer after the save.
    EXPECT_EQ(container().read(selectedCustomerProvider)->state(), screen->detailPane()->customerId());
}

TEST_F(CustomersScreenTest, aCustomerLeftBehindReleasesItsLiveQueries) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Customer bek = addCustomer(QStringLiteral("Bek"));
    container().read(customerQueryProvider)->setSort(CustomerSort::name);
    auto screen = open(1280);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 2; }));
    // True while at least one of the four providers that serve this customer is still built: the
    // detail, the customer by id, the debts or the payments. A customer counts as released only
    // when all four are gone.
    const auto followed = [&](const QString& id) {
        return container().isBuilt(customerDetailProvider(id)) || container().isBuilt(customerByIdProvider(id)) ||
               container().isBuilt(debtListProvider({id, DebtFilter::all})) ||
               container().isBuilt(paymentListProvider(id));
    };
    screen->openCustomer(0);
    ASSERT_TRUE(spinUntil([&] { return followed(ali.id); }));
    screen->openCustomer(1);
    ASSERT_TRUE(spinUntil([&] { return followed(bek.id); }));
    // Polled, as the release may come some turns after the pane has moved on. Bek's providers must
    // outlive it, which the next line checks.
    EXPECT_TRUE(spinUntil([&] { return !followed(ali.id); }));
    EXPECT_TRUE(followed(bek.id));
}

TEST_F(CustomersScreenTest, theHighlightFollowsTheCustomerInThePaneWhenAPaymentResorts) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Customer bek = addCustomer(QStringLiteral("Bek"));
    const Customer vali = addCustomer(QStringLiteral("Vali"));
    addDebt(ali.id, 300000, QDate(2024, 3, 1));
    addDebt(bek.id, 200000, QDate(2024, 3, 1));
    addDebt(vali.id, 100000, QDate(2024, 3, 1));
    container().read(customerQueryProvider)->setSort(CustomerSort::balance);
    auto screen = open(1280);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 3; }));
    // The balances of 300000, 200000 and 100000 put Bek in row 1.
    screen->openCustomer(1);
    ASSERT_EQ(screen->detailPane()->customerId(), bek.id);

    // Paying off the whole 200000 takes Bek to 0 and below Vali, from row 1 to row 2. A highlight
    // tied to the row number would now be on Vali while the pane still shows Bek.
    pay(bek.id, 200000, QDate(2024, 3, 5));
    ASSERT_TRUE(spinUntil([&] { return screen->model()->item(2).customer.id == bek.id; }));
    const QModelIndex current = screen->table()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(screen->model()->item(current.row()).customer.id, bek.id);
    // Qt keeps the current index and the selection apart, so both are checked. If nothing is
    // selected, value(0) gives an invalid index with row -1, and the comparison fails without a
    // crash.
    EXPECT_EQ(screen->table()->selectionModel()->selectedRows().value(0).row(), current.row());
    EXPECT_EQ(screen->detailPane()->customerId(), bek.id);
}

// At 1180 the layout is desktop and the table has the whole width, so the phone column shows.
// Opening a customer puts the pane beside the table, and the narrower table gives up the phone and
// both date columns.
TEST_F(CustomersScreenTest, theTableDropsPhoneAndDaysWhenThePaneLeavesItNarrow) {
    addCustomer(QStringLiteral("Ali"));
    auto screen = open(1180);
    ASSERT_TRUE(spinUntil([&] { return screen->model()->rowCount() == 1; }));
    EXPECT_FALSE(screen->table()->isColumnHidden(CustomersModel::phoneColumn));
    screen->openCustomer(0);
    // Lets the new layout reach the table before its columns are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->table()->isColumnHidden(CustomersModel::phoneColumn));
    EXPECT_TRUE(screen->table()->isColumnHidden(CustomersModel::lastDebtColumn));
    EXPECT_TRUE(screen->table()->isColumnHidden(CustomersModel::lastPaymentColumn));
}

}  // namespace
}  // namespace borvik
