/*
 * Checks the audit log from its wording up to its screen. The first group of tests passes
 * hand-built entries to the label functions, which need no database: values, field names, titles,
 * shown keys and grouping by day. The second group writes through the ledger repositories with a
 * controlled clock, opens the screen over the same database and reads back its rows, chips and the
 * before-and-after sheet. In most of those tests the ledger is written before the screen opens;
 * one writes afterwards to see the open list update itself. Reads of the list have to wait until
 * the provider has finished loading.
 */
#include "features/root/root_providers.h"
#include "core/state/state_test_support.h"
#include "data/ledger_test_support.h"
#include "features/audit/audit_labels.h"
#include "features/audit/audit_providers.h"
#include "features/audit/presentation/audit_screen.h"
#include "features/shell/shell_test_support.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using nlohmann::ordered_json;

// The key decides how a value is read: the same JSON type can become an amount, a date, a name or
// plain text. The cases also fix the fallbacks, such as an unknown status reading as Open and an
// unknown method as Cash.
TEST(AuditLabels, valuesReadAsTheLedgerShowsThem) {
    struct Case {
        const char* what;
        const char* key;
        // Unset means that the entry has no such key, which is a different input from a JSON null;
        // both must show a dash.
        std::optional<ordered_json> value;
        L10nKind kind;
        const char* shown;
    };
    // Amounts are stored in hundredths. 125000050 is 1 250 000 and 50 hundredths, shown as "1 250
    // 000,50", while 150000 is exactly 1 500 and shows no fraction. A string under an amount key
    // is left as it is, so "12" is not divided.
    const Case cases[] = {
        {"no value", "note", std::nullopt, L10nKind::en, "—"},
        {"null", "note", ordered_json(nullptr), L10nKind::en, "—"},
        {"empty text", "phone", ordered_json(""), L10nKind::en, "—"},
        {"amount in so'm", "amount", ordered_json(125000050), L10nKind::en, "1 250 000,50 so'm"},
        {"remaining in сум", "remaining", ordered_json(150000), L10nKind::ru, "1 500 сум"},
        {"price is an amount", "price", ordered_json(100), L10nKind::uz, "1 so'm"},
        {"amount as text stays text", "amount", ordered_json("12"), L10nKind::en, "12"},
        {"status by name", "status", ordered_json("cancelled"), L10nKind::ru, "Отменён"},
        {"unknown status reads open", "status", ordered_json("weird"), L10nKind::en, "Open"},
        {"method by name", "method", ordered_json("transfer"), L10nKind::uz, "O'tkazma"},
        {"unknown method reads cash", "method", ordered_json("barter"), L10nKind::en, "Cash"},
        {"yes", "is_archived", ordered_json(true), L10nKind::ru, "Да"},
        {"no", "is_archived", ordered_json(false), L10nKind::en, "No"},
        {"date-time cut to date", "due_date", ordered_json("2024-03-15T10:20:00Z"), L10nKind::en, "2024-03-15"},
        {"plain date stays", "debt_date", ordered_json("2024-03-15"), L10nKind::en, "2024-03-15"},
        {"number as text", "version", ordered_json(3), L10nKind::en, "3"},
    };
    for (const Case& c : cases) {
        // auditValue takes a pointer, with null for an absent value. It points into the case
        // itself, which outlives the call.
        const ordered_json* value = c.value ? &*c.value : nullptr;
        EXPECT_EQ(auditValue(QString::fromLatin1(c.key), value, c.kind), QString::fromUtf8(c.shown)) << c.what;
    }
    EXPECT_EQ(auditFieldName(QStringLiteral("full_name"), L10nKind::ru), QStringLiteral("Имя"));
    EXPECT_EQ(auditFieldName(QStringLiteral("debt_date"), L10nKind::uz), QStringLiteral("Sana"));
    // A key without a name of its own comes back unchanged, so a new column is readable even
    // before it has a translation.
    EXPECT_EQ(auditFieldName(QStringLiteral("version"), L10nKind::en), QStringLiteral("version"));
}

// The kind may stand on either side of an entry: a creation has it in after, a cancellation in
// before. When neither side has it, the general word is used (Debt, Qarzdorlik) instead of
// guessing a loan. The last case shows that a kind on a customer's entry is ignored.
TEST(AuditLabels, aDebtEntryIsNamedByTheKindItRecords) {
    auto entry = [](AuditEntity entity, ordered_json before, ordered_json after) {
        AuditEntry e;
        e.entity = entity;
        e.before = std::move(before);
        e.after = std::move(after);
        return e;
    };
    const struct {
        const char* what;
        AuditEntry entry;
        L10nKind kind;
        const char* shown;
    } cases[] = {
        {"a loan's creation", entry(AuditEntity::debt, nullptr, {{"kind", "qarz"}}), L10nKind::en, "Loan"},
        {"a credit's creation", entry(AuditEntity::debt, nullptr, {{"kind", "qemdo"}}), L10nKind::uz, "Nasiya"},
        {"a loan's cancellation", entry(AuditEntity::debt, {{"kind", "qarz"}, {"status", "open"}}, {{"status", "cancelled"}}),
         L10nKind::uz, "Qarz"},
        {"an unknown kind reads as a loan, as the debt does",
         entry(AuditEntity::debt, nullptr, {{"kind", "other"}}), L10nKind::en, "Loan"},
        {"an old cancellation without its kind", entry(AuditEntity::debt, {{"status", "open"}}, {{"status", "cancelled"}}),
         L10nKind::uz, "Qarzdorlik"},
        {"an old part move without its kind",
         entry(AuditEntity::debt, {{"installment_due_date", "2024-04-01"}}, {{"installment_due_date", "2024-04-20"}}),
         L10nKind::en, "Debt"},
        {"a customer", entry(AuditEntity::customer, nullptr, {{"kind", "qarz"}}), L10nKind::en, "Customer"},
    };
    for (const auto& c : cases) EXPECT_EQ(auditSubjectName(c.entry, c.kind), QString::fromUtf8(c.shown)) << c.what;
}

// Every action on every kind of record, in the three languages: the words
// agree (Russian gender), and a cancelled debt is called cancelled.
TEST(AuditLabels, titlesNameEveryActionInEveryLanguage) {
    auto entry = [](AuditEntity entity, AuditAction action, ordered_json before, ordered_json after) {
        AuditEntry e;
        e.entity = entity;
        e.action = action;
        e.before = std::move(before);
        e.after = std::move(after);
        return e;
    };
    // An empty object is the "nothing recorded" side here, while the test above uses a JSON null
    // for it. The label functions have to accept both.
    const ordered_json none = ordered_json::object();
    const ordered_json loan = {{"kind", "qarz"}};
    const ordered_json credit = {{"kind", "qemdo"}};
    using A = AuditAction;
    using E = AuditEntity;
    // Russian uses one noun for both kinds of debt, so a loan and a credit share "Долг" in these
    // rows while English and Uzbek tell them apart. The participle follows the noun: "Клиент
    // создан", "Оплата создана", "Другое создано".
    const struct {
        AuditEntry entry;
        const char* en;
        const char* ru;
        const char* uz;
    } cases[] = {
        {entry(E::customer, A::create, none, {{"full_name", "Ali"}}), "Customer created", "Клиент создан", "Mijoz yaratildi"},
        {entry(E::customer, A::update, {{"phone", "1"}}, {{"phone", "2"}}), "Customer changed", "Клиент изменён",
         "Mijoz o'zgartirildi"},
        {entry(E::customer, A::remove, none, none), "Customer deleted", "Клиент удалён", "Mijoz o'chirildi"},
        {entry(E::customer, A::restore, none, none), "Customer restored", "Клиент восстановлен", "Mijoz tiklandi"},
        {entry(E::debt, A::create, none, credit), "Credit created", "Долг создан", "Nasiya yaratildi"},
        {entry(E::debt, A::update, loan, {{"amount", 5}}), "Loan changed", "Долг изменён", "Qarz o'zgartirildi"},
        {entry(E::debt, A::remove, credit, none), "Credit deleted", "Долг удалён", "Nasiya o'chirildi"},
        {entry(E::debt, A::restore, none, none), "Debt restored", "Долг восстановлен", "Qarzdorlik tiklandi"},
        {entry(E::debt, A::update, {{"kind", "qarz"}, {"status", "open"}}, {{"status", "cancelled"}}), "Loan cancelled",
         "Долг отменён", "Qarz bekor qilindi"},
        {entry(E::debt, A::update, {{"kind", "qemdo"}, {"status", "partial"}}, {{"status", "cancelled"}}),
         "Credit cancelled", "Долг отменён", "Nasiya bekor qilindi"},
        {entry(E::debt, A::update, {{"status", "open"}}, {{"status", "cancelled"}}), "Debt cancelled", "Долг отменён",
         "Qarzdorlik bekor qilindi"},
        {entry(E::payment, A::create, none, {{"amount", 5}}), "Payment created", "Оплата создана", "To'lov yaratildi"},
        {entry(E::payment, A::update, {{"amount", 5}}, {{"amount", 6}}), "Payment changed", "Оплата изменена",
         "To'lov o'zgartirildi"},
        {entry(E::payment, A::remove, {{"amount", 5}}, none), "Payment deleted", "Оплата удалена", "To'lov o'chirildi"},
        {entry(E::payment, A::restore, none, none), "Payment restored", "Оплата восстановлена", "To'lov tiklandi"},
        {entry(E::cash, A::create, none, none), "Cash book created", "Касса создана", "Kassa yaratildi"},
        {entry(E::cash, A::update, none, none), "Cash book changed", "Касса изменена", "Kassa o'zgartirildi"},
        {entry(E::cash, A::remove, none, none), "Cash book deleted", "Касса удалена", "Kassa o'chirildi"},
        {entry(E::cash, A::restore, none, none), "Cash book restored", "Касса восстановлена", "Kassa tiklandi"},
        {entry(E::other, A::create, none, none), "Other created", "Другое создано", "Boshqa yaratildi"},
        {entry(E::other, A::update, none, none), "Other changed", "Другое изменено", "Boshqa o'zgartirildi"},
        {entry(E::other, A::remove, none, none), "Other deleted", "Другое удалено", "Boshqa o'chirildi"},
        {entry(E::other, A::restore, none, none), "Other restored", "Другое восстановлено", "Boshqa tiklandi"},
    };
    // The same entry is titled in the three languages in turn, so the language must come from the
    // argument and not from the active one.
    for (const auto& c : cases) {
        EXPECT_EQ(auditTitle(c.entry, L10nKind::en), QString::fromUtf8(c.en));
        EXPECT_EQ(auditTitle(c.entry, L10nKind::ru), QString::fromUtf8(c.ru)) << c.en;
        EXPECT_EQ(auditTitle(c.entry, L10nKind::uz), QString::fromUtf8(c.uz)) << c.en;
    }
}

// The sheet shows no key the user never named and no stored value: a debt's
// kind by its name, the customer in the title, ids and bookkeeping left out.
TEST(AuditLabels, theSheetShowsOnlyNamedFieldsByTheirNames) {
    // The before side also holds the customer's id and the kind, yet status is the one key
    // expected: for a cancellation the kind is already told by the title.
    AuditEntry cancelled;
    cancelled.entity = AuditEntity::debt;
    cancelled.before = {{"customer_id", "c-1"}, {"kind", "qarz"}, {"status", "open"}};
    cancelled.after = {{"status", "cancelled"}};
    EXPECT_EQ(auditShownKeys(cancelled), QStringList{QStringLiteral("status")});
    AuditEntry created;
    created.entity = AuditEntity::debt;
    created.action = AuditAction::create;
    // ordered_json keeps the order of writing, here kind, amount, installments. The expected list
    // is amount, installments, kind, so the shown keys do not follow the stored order. customer_id
    // and version are dropped.
    created.after = {{"customer_id", "c-1"}, {"kind", "qemdo"}, {"amount", 100}, {"installments", 3}, {"version", 2}};
    EXPECT_EQ(auditShownKeys(created), (QStringList{QStringLiteral("amount"), QStringLiteral("installments"),
                                                    QStringLiteral("kind")}));
    const ordered_json loan("qarz");
    const ordered_json credit("qemdo");
    EXPECT_EQ(auditValue(QStringLiteral("kind"), &loan, L10nKind::en), QStringLiteral("Loan"));
    EXPECT_EQ(auditValue(QStringLiteral("kind"), &credit, L10nKind::uz), QStringLiteral("Nasiya"));
    EXPECT_EQ(auditFieldName(QStringLiteral("kind"), L10nKind::ru), QStringLiteral("Вид"));
    EXPECT_EQ(auditFieldName(QStringLiteral("installment_due_date"), L10nKind::en), QStringLiteral("Instalment date"));
}

// Entries are stored in UTC but the user reads local days, so the day must be taken after
// conversion. Grouping by the UTC date would move entries near midnight to a neighbouring day
// wherever the local offset is not zero.
TEST(AuditLabels, groupsByLocalDayKeepingTheListOrder) {
    // Builds a moment from local wall time and stores it as UTC, so the expected days hold in
    // whatever time zone the test runs.
    auto local = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute)).toUTC();
    };
    QList<AuditEntry> entries;
    // The fourth entry returns to the 15th after one of the 14th. It must join the first group and
    // not open a third: the 15th gets 23:50, 00:10 and 12:00 in that order, the 14th gets 23:59.
    // The times within a day are not sorted again.
    for (const QDateTime& at : {local(15, 23, 50), local(15, 0, 10), local(14, 23, 59), local(15, 12, 0)}) {
        AuditEntry e;
        e.createdAt = at;
        entries << e;
    }
    const auto groups = groupAuditByDay(entries);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].day, QDate(2024, 3, 15));
    ASSERT_EQ(groups[0].entries.size(), 3);
    EXPECT_EQ(groups[0].entries[2].createdAt, local(15, 12, 0));
    EXPECT_EQ(groups[1].day, QDate(2024, 3, 14));
}

// The screen over a real ledger: changes made through the repositories.
class AuditScreenTest : public testing::LedgerFixture {
protected:
    // The container is declared before the window because the screen, a child of the window, is
    // given a reference to it. Members are destroyed in reverse order, so the screen goes first
    // even without TearDown.
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;
    // Not owned here: the window deletes it as its child. A test that deletes the screen itself
    // must assign a new one before using the helpers again.
    AuditScreen* screen = nullptr;

    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    // The window goes first, and the screen with it, while the container it refers to is still
    // alive. The language is set back to Uzbek so that later tests in the same process do not
    // inherit English.
    void TearDown() override {
        window.reset();
        container.reset();
        AppL10n::setActive(L10nKind::uz);
    }
    // Signs in as the owner and shows the screen. The session carries the fixture's user and shop
    // ids, since the log has to be looked up for the shop the test wrote to.
    void open() {
        Session session = testing::sessionAs(UserRole::owner);
        session.user.id = m_user;
        session.shop.id = m_shop;
        // The database belongs to the fixture, so the shared_ptr gets a deleter that does nothing.
        // With the default one, the container would delete a member object.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue(databaseProvider, std::shared_ptr<AppDatabase>(&m_db, [](AppDatabase*) {})),
            testing::authAs(session)});
        window = std::make_unique<QWidget>();
        window->resize(900, 900);
        screen = new AuditScreen(*container, window.get());
        screen->resize(900, 900);
        window->show();
        waitForList();
    }
    void waitForList() {
        // A new filter reloads while the previous list stays shown: wait for the new one.
        ASSERT_TRUE(testing::waitUntil([&] {
            // Both conditions are needed. The screen's state alone would be satisfied by the old
            // list still on show, and the provider's state alone says nothing of what the screen
            // has drawn.
            return screen->shownState() != QLatin1String("loading")
                   && !container->read(auditEntriesProvider)->state().isLoading();
        }));
        // Lets work already queued in the event loop finish, so the rows are settled before a test
        // reads them.
        testing::drainEvents();
    }
    QStringList titles() {
        QStringList out;
        for (FrameTile* row : screen->rows()) out << row->title();
        return out;
    }
    // Records a loan, where the fixture's addDebt gives the entries these tests see titled as
    // credits. The call to tick() comes before the write, so callers need none of their own just
    // ahead of it.
    Debt addLoan(const QString& customerId, qint64 amount, const QDate& day) {
        DebtRepository::NewDebt loan;
        loan.amount = amount;
        loan.customerId = customerId;
        loan.debtDate = day;
        loan.kind = DebtKind::qarz;
        tick();
        return testing::await(m_debts.create(loan));
    }
    // Clicks a filter chip by its position and returns when the new list is in. The positions used
    // in this file are 0 to 3 for the kind of record and 6 and 7 for the age, so inserting a chip
    // shifts them.
    void choose(int chip) {
        screen->chips()[chip]->click();
        waitForList();
    }
};

// The first part builds a history with one customer outside the 30-day window and the rest on a
// single day. The default list must leave the old one out, and the widest filter must bring it
// back.
TEST_F(AuditScreenTest, listsLedgerChangesNewestFirstFilteredByKindAndAge) {
    m_clock.set(QDateTime(QDate(2024, 1, 20), QTime(12, 0)).toUTC());  // 55 days before "now"
    addCustomer(QStringLiteral("Old"));
    m_clock.set(QDateTime(QDate(2024, 3, 15), QTime(12, 0)).toUTC());
    Customer ali = addCustomer(QStringLiteral("Ali"));
    tick();
    ali.phone = QStringLiteral("+998901112233");
    testing::await(m_customers.update(ali));
    addDebt(ali.id, 500000, QDate(2024, 3, 15));
    addLoan(ali.id, 90000, QDate(2024, 3, 15));
    pay(ali.id, 200000, QDate(2024, 3, 15));
    open();

    const QStringList recent = titles();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.first(), QStringLiteral("Payment created — Ali")) << "the row names its customer";
    EXPECT_EQ(recent.last(), QStringLiteral("Customer created — Ali"));
    // Newest first means that a later event has the smaller index: the credit was recorded after
    // the phone was changed.
    EXPECT_LT(recent.indexOf(QStringLiteral("Credit created — Ali")), recent.indexOf(QStringLiteral("Customer changed — Ali")));
    // Each debt's row names its kind: the loan is not called a credit.
    EXPECT_TRUE(recent.contains(QStringLiteral("Loan created — Ali")));
    EXPECT_EQ(screen->dayHeaders().size(), 1);
    EXPECT_TRUE(screen->chips()[0]->isChecked());
    EXPECT_TRUE(screen->chips()[6]->isChecked()) << "30 days at first";
    // The subtitle ends with the name of the user who made the change.
    EXPECT_TRUE(screen->rows().first()->subtitle().endsWith(QStringLiteral("Dilnoza Karimova")));

    choose(3);  // Payment
    for (const QString& title : titles()) EXPECT_TRUE(title.startsWith(QStringLiteral("Payment"))) << title.toStdString();
    EXPECT_FALSE(titles().isEmpty());
    // The kind goes back to All before the age is widened. With Payment still chosen, the old
    // customer's entry would stay hidden and the comparison with the recent list would fail.
    choose(0);  // All
    choose(7);  // All time: the old customer too
    // Exactly one entry is older than 30 days, the creation of "Old", so the list grows by one row
    // and by one day header.
    EXPECT_EQ(titles().size(), recent.size() + 1);
    EXPECT_EQ(screen->dayHeaders().size(), 2);

    // The choice outlives the screen.
    delete screen;
    // The container was not replaced, so the chosen age must live there and not in the deleted
    // widget. The new screen needs its own show(), because a child added to a window already
    // visible stays hidden until shown.
    screen = new AuditScreen(*container, window.get());
    screen->show();
    waitForList();
    EXPECT_TRUE(screen->chips()[7]->isChecked());
}

TEST_F(AuditScreenTest, aCancellationIsNamedACancellationWithItsCustomer) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt created = addLoan(ali.id, 90000, QDate(2024, 3, 15));
    tick();
    const Debt credit = addDebt(ali.id, 5000, QDate(2024, 3, 15));
    tick();
    // The loan is cancelled before the credit, so in a newest-first list the credit's cancellation
    // is row 0 and the loan's is row 1.
    testing::await(m_debts.cancel(created.id));
    tick();
    testing::await(m_debts.cancel(credit.id));
    open();
    const QStringList shown = titles();
    ASSERT_GE(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("Credit cancelled — Ali"));
    EXPECT_EQ(shown[1], QStringLiteral("Loan cancelled — Ali"));
    // Its sheet: the status, by name; no raw key, no stored value.
    screen->rows()[0]->activate();
    AuditDiffSheet* sheet = nullptr;
    // The sheet is looked for among the routes open on the window until one is found. The cast
    // gives null for a route with other content, so such a route does not end the wait.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (OverlayRoute* route : OverlayRoute::openOn(window.get())) {
            sheet = qobject_cast<AuditDiffSheet*>(route->content());
        }
        return sheet != nullptr;
    }));
    QStringList texts;
    for (QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelled"))) << texts.join(u'|').toStdString();
    // Whole label texts are compared, with case. "Cancelled" is therefore allowed as the name of
    // the status while the stored word "cancelled" is not.
    for (const char* raw : {"kind", "qemdo", "qarz", "customer_id", "cancelled", "open"}) {
        EXPECT_FALSE(texts.contains(QString::fromLatin1(raw))) << raw << " in " << texts.join(u'|').toStdString();
    }
    // The texts alone could not show that a row was added with a dash as its value, so the labels
    // for these two keys must not exist at all.
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("before_customer_id")), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("before_kind")), nullptr);
}

// Covers the two sorts of update entry: a note left by the sync, which opens nothing, and a user's
// change, which opens a sheet comparing each field. The customer's name contains markup on
// purpose.
TEST_F(AuditScreenTest, anUpdateOpensItsBeforeAndAfter) {
    Customer ali = addCustomer(QStringLiteral("<b>Ali</b>"));
    tick();
    ali.phone = QStringLiteral("+998901112233");
    testing::await(m_customers.update(ali));
    // As the sync writes it: the change the service did not take, in the
    // wire's words, before the note.
    exec(QStringLiteral("INSERT INTO audit_logs (id, shop_id, created_at, updated_at, user_id, entity_type, "
                        "entity_id, action, old_data, new_data) VALUES ('x', 'shop-1', %1, %1, NULL, "
                        "'personal_items', 'e', 'update', '{\"status\":\"want\",\"title\":\"Kitob\"}', "
                        "'{\"sync\":\"server_version_kept\"}')")
             .arg(Clock::nowUtc().toSecsSinceEpoch() + 5));
    open();
    ASSERT_GE(screen->rows().size(), 3);
    FrameTile* note = screen->rows()[0];
    EXPECT_EQ(note->title(), QStringLiteral("Sync: the server copy took priority"));
    EXPECT_FALSE(note->hasChevron());
    EXPECT_TRUE(note->subtitle().endsWith(QStringLiteral("Another device")));

    // Row 0 is the sync note, row 1 the change of phone and row 2 the creation of the customer,
    // which is why at least three rows were required above.
    FrameTile* update = screen->rows()[1];
    ASSERT_EQ(update->title(), QStringLiteral("Customer changed — <b>Ali</b>"));
    ASSERT_TRUE(update->hasChevron());
    update->activate();
    AuditDiffSheet* sheet = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        for (OverlayRoute* route : OverlayRoute::openOn(window.get())) {
            sheet = qobject_cast<AuditDiffSheet*>(route->content());
        }
        return sheet != nullptr;
    }));
    auto* phoneBefore = sheet->findChild<QLabel*>(QStringLiteral("before_phone"));
    auto* phoneAfter = sheet->findChild<QLabel*>(QStringLiteral("after_phone"));
    auto* nameBefore = sheet->findChild<QLabel*>(QStringLiteral("before_full_name"));
    auto* nameAfter = sheet->findChild<QLabel*>(QStringLiteral("after_full_name"));
    ASSERT_TRUE(phoneBefore && phoneAfter && nameBefore && nameAfter);
    // The customer had no phone, so the old value is a dash. It is struck through all the same,
    // because the field changed; the name below did not change and is not struck.
    EXPECT_EQ(phoneBefore->text(), QStringLiteral("—"));
    EXPECT_EQ(phoneAfter->text(), QStringLiteral("+998901112233"));
    EXPECT_TRUE(phoneBefore->property("struck").toBool());
    EXPECT_EQ(nameBefore->text(), QStringLiteral("<b>Ali</b>"));
    EXPECT_EQ(nameBefore->textFormat(), Qt::PlainText) << "a user's words are shown as typed, never as markup";
    EXPECT_EQ(nameAfter->text(), QStringLiteral("—")) << "unchanged fields show no after value";
    EXPECT_FALSE(nameBefore->property("struck").toBool());
}

TEST_F(AuditScreenTest, anUpdateKeepsTheListAtTheTopAndTheFocusedRowFocused) {
    Customer ali = addCustomer(QStringLiteral("Ali"));
    tick();
    ali.phone = QStringLiteral("+998901112233");
    testing::await(m_customers.update(ali));
    open();
    // The position before any filtering is the reference. Going to a shorter list and back must
    // not leave the rows pushed down or the view scrolled.
    const int top = screen->rows().first()->y();
    // The sequence ends on chip 0, so the debt added further down is not filtered out of the list.
    for (int chip : {1, 0, 1, 0}) choose(chip);
    EXPECT_EQ(screen->rows().first()->y(), top) << "a short list after a filter stays at the top";

    FrameTile* changed = nullptr;
    for (FrameTile* row : screen->rows()) {
        if (row->title() == QStringLiteral("Customer changed — Ali")) changed = row;
    }
    ASSERT_NE(changed, nullptr);
    changed->setFocus(Qt::TabFocusReason);
    tick();
    // Nothing is clicked here: the open screen has to notice the write itself. The two customer
    // entries and the new debt make the three rows awaited.
    addDebt(ali.id, 500000, QDate(2024, 3, 15));
    ASSERT_TRUE(testing::waitUntil([&] { return screen->rows().size() == 3; }));
    // Asks the window and not the application for its focus widget, so the answer does not depend
    // on the window being active. The focused row moves down by one place, so it is recognised by
    // its title.
    auto* focused = qobject_cast<FrameTile*>(window->focusWidget());
    ASSERT_NE(focused, nullptr) << "the keyboard was lost";
    EXPECT_EQ(focused->title(), QStringLiteral("Customer changed — Ali"));
}

// A customer is recorded first, so the ledger is not empty and the empty state can come only from
// the missing session. open() is not used because it signs an owner in.
TEST_F(AuditScreenTest, withoutASessionTheLogIsEmpty) {
    addCustomer();
    container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        overrideWithValue(databaseProvider, std::shared_ptr<AppDatabase>(&m_db, [](AppDatabase*) {})),
        testing::authAs(std::nullopt)});
    window = std::make_unique<QWidget>();
    screen = new AuditScreen(*container, window.get());
    window->show();
    waitForList();
    EXPECT_EQ(screen->shownState(), QStringLiteral("empty"));
}

}  // namespace
}  // namespace borvik
