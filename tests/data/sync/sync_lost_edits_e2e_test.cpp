// Two installations of one owner and the real service, on each store: one
// debt changed on both, in every order that matters, with pulls lost, edits
// made while a pull is out, an app killed between a push's answer and the
// pull, and a push whose answer was lost. The first change to reach the
// service stays on every device, and the device whose change lost holds a
// note with the value its user wrote.

#include "data/sync/service_devices.h"
#include "support/test_names.h"

#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/sync/lost_edits.h"

#include <QTemporaryDir>


using namespace borvik;
using namespace borvik::testing;

namespace {

// One of the owner's two computers.
struct Installation : FileInstallation {
    Installation(const QString& file, const QUrl& url)
        : FileInstallation(file, url, ApiClient::Timeouts{5000, 20000}) {}
    void signIn(const QString& phone) {
        session = wait(auth->login(phone, kPassword));
        open();
    }
    SyncOutcome sync() { return wait(engine->sync()); }
    QString text(const QString& sql, const SqlParams& params = {}) {
        return wait(db->read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toText() : QString();
        }));
    }
    void setAmount(const QString& debt, qint64 amount) {
        DebtRepository::DebtChanges change;
        change.amount = amount;
        wait(debts->update(debt, change));
    }
    void setDescription(const QString& debt, const QString& description) {
        DebtRepository::DebtChanges change;
        change.description = description;
        wait(debts->update(debt, change));
    }
    // The sync notes this device holds of a row: the values of `field` its
    // user wrote and lost, one per note.
    QStringList lostValues(const QString& id, const QString& field) {
        return wait(db->read([id, field](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT json_extract(old_data, '$.' || ?2) FROM audit_logs WHERE entity_id = ?1 "
                                        "AND json_extract(new_data, '$.sync') = 'server_version_kept' ORDER BY rowid"),
                         {id, field}, [&](const RowView& row) { out << (row.isNull(0) ? QString() : row.text(0)); });
            return out;
        }));
    }

    // The lost edits the user is shown, one line each: "record field: mine -> kept".
    QString told() {
        const NoteReader reader{session->shop.id, session->user.id, true};
        return wait(db->read([reader](Connection& c) {
            QStringList lines;
            for (const LostEdit& edit : borvik::LostEdits::read(c, reader)) {
                for (const LostValue& v : edit.values) {
                    const auto shown = [](const nlohmann::json& j) {
                        return j.is_string() ? QString::fromStdString(j.get<std::string>())
                                             : QString::fromStdString(j.dump());
                    };
                    lines << QStringLiteral("%1 %2: %3 -> %4").arg(edit.entityId, v.field, shown(v.mine), shown(v.kept));
                }
            }
            return lines.join(QLatin1Char('\n'));
        }));
    }
};

using Fault = ScriptedTransport::Fault;

// The owner on computers a and b, both holding debt D of 5 000 ("rice").
struct Pair {
    Installation& a;
    Installation& b;
    QString debt;
    QString customer;
};

struct Scenario {
    const char* name;
    std::function<void(Pair&)> play;
    qint64 amount;  // what every device and the service end with
    const char* description;
    const char* loser;  // "a", "b", or none: the device told of its lost edit
    const char* field;  // what it is told: the field, its user's value and the value kept
    const char* mine;
    const char* kept;  // as the record holds it now: the kept value follows a later edit
};
// b's push is answered with a conflict and the pull that follows never comes
// back; b then edits again and syncs normally.
void conflictThenPullFails(Pair& p, Fault fault) {
    p.b.transport->plan(QStringLiteral("/sync/pull"), fault);
    const SyncOutcome outcome = p.b.sync();
    EXPECT_EQ(outcome.conflicts, 1);
    EXPECT_NE(outcome.error, nullptr);
}

const std::vector<Scenario>& scenarios() {
    static const std::vector<Scenario> all = {
        {"different fields, a first",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.sync();
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             EXPECT_EQ(p.b.sync().conflicts, 1);
         },
         7000, "rice", "b", "description", "b's words", "rice"},
        {"different fields, b first",
         [](Pair& p) {
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             p.b.sync();
             p.a.setAmount(p.debt, 7000);
             EXPECT_EQ(p.a.sync().conflicts, 1);
         },
         5000, "b's words", "a", "amount", "7000", "5000"},
        {"same field, a first",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.sync();
             p.b.setAmount(p.debt, 9000);
             EXPECT_EQ(p.b.sync().conflicts, 1);
         },
         7000, "rice", "b", "amount", "9000", "7000"},
        {"same field, b first",
         [](Pair& p) {
             p.b.setAmount(p.debt, 9000);
             p.b.sync();
             p.a.setAmount(p.debt, 7000);
             EXPECT_EQ(p.a.sync().conflicts, 1);
         },
         9000, "rice", "a", "amount", "7000", "9000"},
        {"two queued edits against one accepted",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.sync();
             p.b.setDescription(p.debt, QStringLiteral("first words"));
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             EXPECT_EQ(p.b.sync().conflicts, 1);
         },
         7000, "rice", "b", "description", "b's words", "rice"},
        {"conflict, the pull lost, then an edit",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.sync();
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             conflictThenPullFails(p, Fault::lost);
             p.b.setDescription(p.debt, QStringLiteral("said again"));
             EXPECT_EQ(p.b.sync().applied, 1);
         },
         7000, "said again", "b", "description", "b's words", "said again"},
        {"conflict, then an edit while the pull is out",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.sync();
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             // The edit is queued on b's database before the pulled page.
             p.b.transport->plan(QStringLiteral("/sync/pull"), Fault::beforeAnswer, [&p] {
                 DebtRepository::DebtChanges change;
                 change.description = QStringLiteral("said again");
                 p.b.debts->update(p.debt, change);
             });
             EXPECT_EQ(p.b.sync().conflicts, 1);
             EXPECT_EQ(p.b.sync().applied, 1);
         },
         7000, "said again", "b", "description", "b's words", "said again"},
        {"conflict, the app killed before the pull, then an edit",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.sync();
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             p.b.transport->plan(QStringLiteral("/sync/pull"), Fault::hang);
             p.b.engine->sync();
             EXPECT_TRUE(QTest::qWaitFor([&p] { return p.b.transport->hanging(); }, 20000));
             p.b.open();
             p.b.setDescription(p.debt, QStringLiteral("said again"));
             EXPECT_EQ(p.b.sync().applied, 1);
         },
         7000, "said again", "b", "description", "b's words", "said again"},
        {"a push retried after its answer was lost",
         [](Pair& p) {
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             p.b.transport->plan(QStringLiteral("/sync/push"), Fault::answerLost);
             EXPECT_NE(p.b.sync().error, nullptr);
             const SyncOutcome retried = p.b.sync();
             EXPECT_EQ(retried.applied, 1);
             EXPECT_EQ(retried.conflicts, 0);
         },
         5000, "b's words", nullptr, nullptr, nullptr, nullptr},
        {"a's push applied, its answer lost, then b changed it knowingly",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.a.transport->plan(QStringLiteral("/sync/push"), Fault::answerLost);
             EXPECT_NE(p.a.sync().error, nullptr);
             EXPECT_EQ(p.b.sync().error, nullptr);
             EXPECT_EQ(p.b.text(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {p.debt}),
                       QStringLiteral("7000"));
             p.b.setAmount(p.debt, 8000);
             EXPECT_EQ(p.b.sync().applied, 1);
             const SyncOutcome retried = p.a.sync();
             EXPECT_EQ(retried.applied, 1);
             EXPECT_EQ(retried.conflicts, 0);
         },
         8000, "rice", nullptr, nullptr, nullptr, nullptr},
        {"20 edits after a push whose answer was lost",
         [](Pair& p) {
             p.b.setAmount(p.debt, 6000);
             p.b.transport->plan(QStringLiteral("/sync/push"), Fault::answerLost);
             EXPECT_NE(p.b.sync().error, nullptr);
             for (int i = 1; i <= 20; ++i) p.b.setAmount(p.debt, 6000 + i);
             const SyncOutcome after = p.b.sync();
             EXPECT_EQ(after.applied, 1);
             EXPECT_EQ(after.conflicts, 0);
         },
         6020, "rice", nullptr, nullptr, nullptr, nullptr},
        {"both offline in the same second, b syncs first",
         [](Pair& p) {
             p.a.setAmount(p.debt, 7000);
             p.b.setDescription(p.debt, QStringLiteral("b's words"));
             p.b.sync();
             EXPECT_EQ(p.a.sync().conflicts, 1);
         },
         5000, "b's words", "a", "amount", "7000", "5000"},
    };
    return all;
}

class LostEdits : public ::testing::TestWithParam<ServiceStore> {
protected:
    // Every write of a scenario falls in one second: a device's clock is no
    // help in telling two devices' writes apart.
    FixedClock clock{QDateTime::currentDateTimeUtc()};
};

// Each scenario on each store is a test of its own, with a service of its
// own: together they take longer on a busy machine than one test may.
struct ScenarioRow {
    ServiceStore store;
    size_t index;
    std::string name;
};

std::vector<ScenarioRow> scenarioRows() {
    std::vector<ScenarioRow> rows;
    for (const ServiceStore store : serviceStores()) {
        for (size_t i = 0; i < scenarios().size(); ++i) {
            rows.push_back({store, i,
                            std::string(store == ServiceStore::sqlite ? "SQLite " : "PostgreSQL ") + scenarios()[i].name});
        }
    }
    return rows;
}

class LostEditScenarios : public ::testing::TestWithParam<ScenarioRow> {
protected:
    // As LostEdits: every write of a scenario falls in one second.
    FixedClock clock{QDateTime::currentDateTimeUtc()};
};

TEST_P(LostEditScenarios, theFirstChangeToReachTheServiceStaysAndTheLoserHoldsANote) {
    RealService service(GetParam().store);
    const Scenario& scenario = scenarios()[GetParam().index];
    QTemporaryDir dir;
    const QString phone = uniquePhone();
    {
        Device registrar(service.url());
        registrar.signedIn(wait(registrar.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"),
                                                             phone, kPassword)));
    }
    Installation a(dir.filePath(QStringLiteral("a.db")), service.url());
    Installation b(dir.filePath(QStringLiteral("b.db")), service.url());
    a.signIn(phone);
    b.signIn(phone);
    const Customer customer = wait(a.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt,
                                                       std::nullopt, false));
    DebtRepository::NewDebt input;
    input.customerId = customer.id;
    input.amount = 5000;
    input.debtDate = QDate(2026, 11, 1);
    input.description = QStringLiteral("rice");
    const QString debt = wait(a.debts->create(input)).id;
    ASSERT_EQ(a.sync().error, nullptr);
    ASSERT_EQ(b.sync().error, nullptr);
    ASSERT_EQ(b.text(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {debt}), QStringLiteral("5000"));

    Pair pair{a, b, debt, customer.id};
    scenario.play(pair);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a.sync().error, nullptr);
        EXPECT_EQ(b.sync().error, nullptr);
    }
    for (Installation* device : {&a, &b}) {
        SCOPED_TRACE(device == &a ? "a" : "b");
        EXPECT_EQ(device->text(QStringLiteral("SELECT amount || ' ' || description FROM debts WHERE id = ?1"), {debt}),
                  QStringLiteral("%1 %2").arg(scenario.amount).arg(QString::fromUtf8(scenario.description)));
        EXPECT_EQ(device->text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
    }
    for (Installation* device : {&a, &b}) {
        const bool lost = scenario.loser && QLatin1String(scenario.loser) == QLatin1String(device == &a ? "a" : "b");
        SCOPED_TRACE(device == &a ? "a" : "b");
        // In the activity log, with the value its user wrote; and where the user sees it.
        EXPECT_EQ(device->lostValues(debt, QString::fromUtf8(scenario.field ? scenario.field : "amount")),
                  lost ? QStringList{QString::fromUtf8(scenario.mine)} : QStringList{});
        EXPECT_EQ(device->told().toStdString(),
                  lost ? QStringLiteral("%1 %2: %3 -> %4")
                             .arg(debt, QString::fromUtf8(scenario.field), QString::fromUtf8(scenario.mine),
                                  QString::fromUtf8(scenario.kept))
                             .toStdString()
                       : std::string());
    }
    // The customer's balance follows the debt that stayed, on both.
    EXPECT_EQ(wait(a.customers->balanceOf(customer.id)), scenario.amount);
    EXPECT_EQ(wait(b.customers->balanceOf(customer.id)), scenario.amount);
}

// The same with a customer: renamed on a, its phone changed on b, both
// offline in one second, b first.
TEST_P(LostEdits, aCustomerRenamedOnOneDeviceAndRephonedOnAnother) {
    RealService service(GetParam());
    QTemporaryDir dir;
    const QString phone = uniquePhone();
    {
        Device registrar(service.url());
        registrar.signedIn(
            wait(registrar.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
    }
    Installation a(dir.filePath(QStringLiteral("a.db")), service.url());
    Installation b(dir.filePath(QStringLiteral("b.db")), service.url());
    a.signIn(phone);
    b.signIn(phone);
    const Customer customer =
        wait(a.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false));
    a.sync();
    b.sync();
    Customer renamed = customer;
    renamed.fullName = QStringLiteral("Karim aka");
    wait(a.customers->update(renamed));
    Customer rephoned = wait(b.customers->findById(customer.id)).value();
    rephoned.phone = QStringLiteral("+998901112233");
    wait(b.customers->update(rephoned));
    EXPECT_EQ(b.sync().applied, 1);
    EXPECT_EQ(a.sync().conflicts, 1);
    b.sync();
    for (Installation* device : {&a, &b}) {
        EXPECT_EQ(device->text(QStringLiteral("SELECT full_name || ' ' || phone FROM customers WHERE id = ?1"),
                               {customer.id}),
                  QStringLiteral("Karim +998901112233"));
    }
    EXPECT_EQ(a.lostValues(customer.id, QStringLiteral("full_name")), QStringList{QStringLiteral("Karim aka")});
    EXPECT_EQ(a.told().toStdString(), QStringLiteral("%1 full_name: Karim aka -> Karim").arg(customer.id).toStdString());
    EXPECT_EQ(b.told().toStdString(), "");

    // Applied again, the name is a new edit of the row as it stands: it keeps
    // b's phone and reaches both devices.
    const QList<LostEdit> lost = wait(a.db->read([&a](Connection& c) { return borvik::LostEdits::read(c, {a.session->shop.id, a.session->user.id, true}); }));
    ASSERT_EQ(lost.size(), 1);
    wait(borvik::LostEdits(*a.db).reapply(lost.front().id, a.session->shop.id, a.session->user.id));
    EXPECT_EQ(a.told().toStdString(), "");
    EXPECT_EQ(a.sync().applied, 1);
    b.sync();
    for (Installation* device : {&a, &b}) {
        EXPECT_EQ(device->text(QStringLiteral("SELECT full_name || ' ' || phone FROM customers WHERE id = ?1"),
                               {customer.id}),
                  QStringLiteral("Karim aka +998901112233"));
    }
}

INSTANTIATE_TEST_SUITE_P(On, LostEdits, ::testing::ValuesIn(serviceStores()), serviceStoreName);
INSTANTIATE_TEST_SUITE_P(On, LostEditScenarios, ::testing::ValuesIn(scenarioRows()),
                         rowNamedBy([](const ScenarioRow& row) { return row.name; }));

}  // namespace
