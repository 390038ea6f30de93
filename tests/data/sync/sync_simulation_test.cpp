// A seeded simulation of one shop's devices (the owner's two and a
// seller's) and a second shop, against the real service over loopback:
// random writes of every kind, offline spells, service restarts, devices
// killed mid-sync and opened again from their files, changes the service
// refuses for good (a text longer than its column, an amount above the bound,
// both written below the table layer as only a fault could), debt imports
// through the app's own path (a sheet read, planned and written in bulk,
// new customers among its rows, now and then one with a name too long for
// its column, which the plan refuses on its own row), refusals to a
// seller, and a device signed out of one shop into another and back. At each
// quiet point (everyone online and synced), for every device's current shop:
// its outbox holds only the changes refused for good, each in the failures
// list; its live rows are the service's (read by a device that never writes);
// its allocations are what an oldest-first spread gives. At the end, every
// row any device made reached the service. When the owner's two devices
// change one debt without having seen each other's change, the change that
// reached the service first stays, and the other device holds a note.
//
// The seed fixes every choice; how far a run killed mid-sync got depends on
// timing, so a seed's runs differ in that alone. CI runs the seeds below.
// By hand: BORVIK_SIM_SEEDS=1-1000 and
// BORVIK_SIM_OPS=2000 (seeds as "a-b" or "a,b,c"; operations per seed).

#include "data/sync/service_devices.h"

#include "core/utils/column_bounds.h"
#include "core/utils/ids.h"
#include "data/import/import_writer.h"
#include "data/import/sheet_reader.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/ledger_rules_check.h"
#include "data/sync/sync_queue_dao.h"

#include <QTemporaryDir>

#include <cstdio>
#include <random>

using namespace borvik;
using namespace borvik::testing;

namespace {

struct RolledBackSpread : std::exception {};

std::string joined(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }

// The name of the customers the service refuses: longer than its column.
const QString kRefusedName = QString(250, QLatin1Char('x'));

// One of the simulation's installations, named in its trace.
struct SimDevice : FileInstallation {
    SimDevice(const QString& name, const QString& file, const QUrl& url)
        : FileInstallation(file, url, ApiClient::Timeouts{3000, 10000}), name(name) {
        open();
    }
    QString shop() const { return session->shop.id; }
    QStringList column(const QString& sql, const SqlParams& params = {}) {
        return wait(db->read([sql, params](Connection& c) {
            QStringList out;
            c.forEachRow(sql, params, [&](const RowView& row) { out << (row.isNull(0) ? QString() : row.text(0)); });
            return out;
        }));
    }

    QString name;
    bool offline = false;
};

// A shop's ledger as one device holds it, one line per row, rows of the
// given ids left out. Versions are compared too: a synced row carries the
// version the service accepted, so that the device's next edit of it is
// either made from the newest copy or answered as a conflict. Allocations
// are compared by what they say.
QStringList shopLedger(Connection& c, const QString& shop, const QSet<QString>& leftOut) {
    QStringList out;
    const auto rows = [&](const QString& sql) {
        c.forEachRow(sql, {shop}, [&](const RowView& row) {
            if (leftOut.contains(row.text(0))) return;
            QStringList cells;
            for (int i = 0; i < row.columnCount(); ++i)
                cells << (row.isNull(i) ? QStringLiteral("-") : row.value(i).toText());
            out << cells.join(QLatin1Char('|'));
        });
    };
    rows(QStringLiteral("SELECT id, full_name, phone, deleted_at IS NULL, version FROM customers WHERE shop_id = ?1 "
                        "ORDER BY id"));
    rows(QStringLiteral("SELECT id, customer_id, amount, remaining, status, debt_date, number, deleted_at IS NULL, "
                        "description, version FROM debts WHERE shop_id = ?1 ORDER BY id"));
    rows(QStringLiteral("SELECT id, customer_id, amount, payment_date, deleted_at IS NULL, version FROM payments "
                        "WHERE shop_id = ?1 ORDER BY id"));
    rows(QStringLiteral("SELECT payment_id, debt_id, amount FROM payment_allocations WHERE shop_id = ?1 AND "
                        "deleted_at IS NULL ORDER BY 1, 2, 3"));
    rows(QStringLiteral("SELECT id, title, amount FROM personal_items WHERE shop_id = ?1 ORDER BY id"));
    rows(QStringLiteral("SELECT id, debt_id, due_date, amount FROM debt_installments WHERE shop_id = ?1 AND "
                        "deleted_at IS NULL ORDER BY id"));
    return out;
}

// The seeds to run: BORVIK_SIM_SEEDS when given (see above), else 1 and 2.
std::vector<unsigned> simulationSeeds() {
    const QString given = qEnvironmentVariable("BORVIK_SIM_SEEDS");
    if (given.isEmpty()) return {1, 2};
    std::vector<unsigned> out;
    for (const QString& part : given.split(QLatin1Char(','))) {
        const QStringList range = part.split(QLatin1Char('-'));
        for (unsigned s = range[0].toUInt(); s <= range.value(1, range[0]).toUInt(); ++s) out.push_back(s);
    }
    return out;
}

// Each seed on each store is a test of its own, with a service and shops of
// its own: two seeds in one test took longer on a busy machine than one test
// may.
struct SimulationRow {
    ServiceStore store;
    unsigned seed;
};

std::vector<SimulationRow> simulationRows() {
    std::vector<SimulationRow> rows;
    for (const ServiceStore store : serviceStores()) {
        for (const unsigned seed : simulationSeeds()) rows.push_back({store, seed});
    }
    return rows;
}

class SyncSimulation : public ::testing::TestWithParam<SimulationRow> {
protected:
    struct Shop {
        QString ownerPhone;
        Session owner;
    };

    void SetUp() override {
        shopA.ownerPhone = uniquePhone();
        shopB.ownerPhone = uniquePhone();
        Device registrar{service.url()};
        shopA.owner = wait(registrar.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"),
                                                          shopA.ownerPhone, kPassword));
        registrar.signedIn(shopA.owner);
        sellerPhone = addSeller(registrar);
        Device other{service.url()};
        shopB.owner = wait(other.auth->registerShop(QStringLiteral("Nur"), QStringLiteral("Vali"), shopB.ownerPhone,
                                                      kPassword));
        observerA.signedIn(wait(observerA.auth->login(shopA.ownerPhone, kPassword)));
        observerB.signedIn(wait(observerB.auth->login(shopB.ownerPhone, kPassword)));
    }

    int operations() const {
        bool ok = false;
        const int given = qEnvironmentVariable("BORVIK_SIM_OPS").toInt(&ok);
        return ok ? given : 50;
    }

    void runSeed(unsigned seed);

    RealService service{GetParam().store};
    Shop shopA, shopB;
    QString sellerPhone;
    Device observerA{service.url()};
    Device observerB{service.url()};
};

class SeedRun {
public:
    SeedRun(const QUrl& url, const QString& dir, unsigned seed, const QString& ownerA, const QString& seller,
            const QString& ownerB, Device& observerA, Device& observerB)
        : m_rng(seed), m_observerA(observerA), m_observerB(observerB), m_ownerA(ownerA), m_ownerB(ownerB) {
        const QString prefix = QStringLiteral("%1/seed%2-").arg(dir).arg(seed);
        m_devices.push_back(std::make_unique<SimDevice>(QStringLiteral("owner's device"), prefix + "1.db", url));
        m_devices.push_back(std::make_unique<SimDevice>(QStringLiteral("owner's second device"), prefix + "2.db", url));
        m_devices.push_back(std::make_unique<SimDevice>(QStringLiteral("seller's device"), prefix + "3.db", url));
        signIn(*m_devices[0], ownerA);
        signIn(*m_devices[1], ownerA);
        signIn(*m_devices[2], seller);
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    template <class L>
    QString anyOf(const L& list) {
        return list.isEmpty() ? QString() : list[pick(0, int(list.size()) - 1)];
    }
    SimDevice& device(int i) { return *m_devices[size_t(i)]; }

    void signIn(SimDevice& d, const QString& phone) {
        d.use(wait(d.auth->login(phone, kPassword)));
    }

    // One random step; returns what it did for the trace.
    QString step(std::function<void()> restartService) {
        SimDevice& d = device(pick(0, 2));
        const int kind = pick(0, 99);
        QString what = d.name + QStringLiteral(": ");
        try {
            if (kind < 40) {
                what += write(d);
            } else if (kind < 58) {
                what += QStringLiteral("sync");
                if (!d.offline) d.engine->sync();  // runs on while the next steps go
            } else if (kind < 66) {
                d.offline = !d.offline;
                what += d.offline ? QStringLiteral("goes offline") : QStringLiteral("comes online");
            } else if (kind < 72) {
                // Killed mid-run or between runs, opened again from its file.
                if (!d.offline) d.engine->sync();
                QTest::qWait(pick(0, 30));
                d.open();
                what += QStringLiteral("killed and opened again");
            } else if (kind < 75) {
                what += QStringLiteral("service restarts");
                restartService();
            } else if (kind < 79) {
                what += refusedWrite(d);
            } else if (kind < 81 && &d == &device(1)) {
                // The owner's second device is also the owner of another shop.
                const bool toB = d.shop() == m_observerA.session.shop.id;
                wait(d.auth->logout());
                signIn(d, toB ? m_ownerB : m_ownerA);
                what += toB ? QStringLiteral("signs out, into the other shop") : QStringLiteral("signs back in");
            } else if (kind < 86) {
                what += importSheet(d);
            } else if (kind < 89) {
                what += refusedThenEditedElsewhere();
            } else if (kind < 94) {
                what += contestedEdit();
            } else if (kind < 97) {
                what += contestedSchedule();
            } else {
                what += write(d);
            }
        } catch (const std::exception& e) {
            what += QStringLiteral(" (refused: %1)").arg(QString::fromUtf8(e.what()));
        }
        return what;
    }

    QString write(SimDevice& d) {
        const QString shop = d.shop();
        const QStringList customers =
            d.column(QStringLiteral("SELECT id FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL AND "
                                    "length(full_name) <= 200 ORDER BY id"),
                     {shop});
        const QString customer = anyOf(customers);
        const QDate day(2026, 11, pick(1, 12));
        const qint64 amount = qint64(pick(1, 20)) * 10000;
        const bool seller = d.session->user.role == UserRole::seller;
        const int kind = customer.isEmpty() ? 0 : pick(0, 11);
        if (kind == 0) {
            const Customer made = wait(d.customers->create(QStringLiteral("C%1").arg(pick(0, 9999)), std::nullopt,
                                                           std::nullopt, std::nullopt, false));
            m_made << made.id;
            return QStringLiteral("customer %1").arg(made.id.left(4));
        }
        if (kind <= 3) {
            DebtRepository::NewDebt input;
            input.customerId = customer;
            input.amount = amount;
            input.debtDate = day;
            m_made << wait(d.debts->create(input)).id;
            return QStringLiteral("debt %1 for %2").arg(amount).arg(customer.left(4));
        }
        if (kind <= 6) {
            m_made << wait(d.payments->create(amount, customer, PaymentMethod::cash, std::nullopt, day)).payment.id;
            return QStringLiteral("payment %1 for %2").arg(amount).arg(customer.left(4));
        }
        const QString openDebt = anyOf(
            d.column(QStringLiteral("SELECT id FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL AND status <> "
                                    "'cancelled' AND (?2 OR id NOT IN (SELECT entity_id FROM sync_queue)) ORDER BY id"),
                     {shop, !seller}));
        if (kind == 7 && !openDebt.isEmpty()) {
            DebtRepository::DebtChanges changes;
            changes.amount = amount;
            // A debt with a schedule changes its amount with its schedule, as the form makes it.
            if (hasSchedule(d, openDebt)) changes.installments = spread(amount, pick(1, 3));
            wait(d.debts->update(openDebt, changes));
            return QStringLiteral("debt %1 to %2").arg(openDebt.left(4)).arg(amount);
        }
        if (kind >= 10 && !openDebt.isEmpty()) {
            // A schedule of up to three parts, or none: from a seller, one
            // with fewer parts than before is refused with its debt.
            const qint64 owed = d.column(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {openDebt})
                                    .value(0)
                                    .toLongLong();
            const int count = pick(0, 3);
            DebtRepository::DebtChanges changes;
            changes.installments = spread(owed, count);
            wait(d.debts->update(openDebt, changes));
            return QStringLiteral("schedule of debt %1 in %2 parts").arg(openDebt.left(4)).arg(count);
        }
        if (kind == 8 && !openDebt.isEmpty()) {
            // A seller's cancel is refused and undone to open; an edit of the
            // same debt since the last sync would travel in the refused
            // change, so the seller cancels only debts it has not changed.
            wait(d.debts->cancel(openDebt));
            return QStringLiteral("cancel debt %1").arg(openDebt.left(4));
        }
        const QString paid = anyOf(d.column(
            QStringLiteral("SELECT id FROM payments WHERE shop_id = ?1 AND deleted_at IS NULL ORDER BY id"), {shop}));
        if (paid.isEmpty()) return QStringLiteral("nothing to change");
        wait(d.payments->softDelete(paid));
        return QStringLiteral("delete payment %1").arg(paid.left(4));
    }

    bool hasSchedule(SimDevice& d, const QString& debt) {
        return !d.column(QStringLiteral("SELECT id FROM debt_installments WHERE debt_id = ?1 AND deleted_at IS NULL"),
                         {debt})
                    .isEmpty();
    }

    // The amount over `count` monthly parts (none for 0), the last taking
    // what the even ones leave.
    QList<InstallmentDraft> spread(qint64 amount, int count) {
        QList<InstallmentDraft> parts;
        const QDate first(2026, 12, pick(1, 28));
        for (int i = 0; i < count; ++i) {
            const qint64 even = amount / count;
            parts.append({first.addMonths(i), i + 1 < count ? even : amount - even * (count - 1)});
        }
        return parts;
    }

    // The owner's two devices change one debt's schedule while neither has
    // seen the other's change, then sync in either order: the schedule that
    // reached the service first stays whole on both, and the other device
    // holds a note of the schedule its user made.
    QString contestedSchedule() {
        SimDevice& one = device(0);
        SimDevice& two = device(1);
        if (one.offline || two.offline || one.shop() != two.shop()) return QStringLiteral("no schedule contested");
        const auto settle = [](SimDevice& d) {
            if (std::optional<QFuture<SyncOutcome>> run = d.engine->running()) wait(*run);
            return wait(d.engine->sync());
        };
        settle(one);
        settle(two);
        settle(one);
        const QString unqueued = QStringLiteral(
            "SELECT id FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL AND status <> 'cancelled' AND id NOT IN "
            "(SELECT entity_id FROM sync_queue) ORDER BY id");
        const QStringList onTwo = two.column(unqueued, {two.shop()});
        QStringList both;
        for (const QString& id : one.column(unqueued, {one.shop()})) {
            if (onTwo.contains(id)) both << id;
        }
        const QString debt = anyOf(both);
        if (debt.isEmpty()) return QStringLiteral("no debt both hold");
        const qint64 owed = one.column(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {debt}).value(0).toLongLong();
        const auto schedule = [&](SimDevice& d, int count) {
            DebtRepository::DebtChanges change;
            change.installments = spread(owed, count);
            wait(d.debts->update(debt, change));
            return d.column(QStringLiteral("SELECT group_concat(amount || '@' || due_date, ' + ') FROM (SELECT amount, "
                                           "due_date FROM debt_installments WHERE debt_id = ?1 AND deleted_at IS NULL "
                                           "ORDER BY due_date, id)"),
                            {debt})
                .value(0);
        };
        const QString ones = schedule(one, pick(1, 3));
        const QString twos = schedule(two, pick(1, 3));
        const bool oneFirst = pick(0, 1) == 0;
        SimDevice& early = oneFirst ? one : two;
        SimDevice& late = oneFirst ? two : one;
        settle(early);
        settle(late);
        settle(early);
        const QString kept = oneFirst ? ones : twos;
        for (SimDevice* d : {&one, &two}) {
            EXPECT_EQ(d->column(QStringLiteral("SELECT group_concat(amount || '@' || due_date, ' + ') FROM (SELECT "
                                               "amount, due_date FROM debt_installments WHERE debt_id = ?1 AND "
                                               "deleted_at IS NULL ORDER BY due_date, id)"),
                                {debt})
                          .value(0)
                          .toStdString(),
                      kept.toStdString())
                << d->name.toStdString();
        }
        const bool told = !late.column(QStringLiteral("SELECT id FROM sync_lost_edits WHERE entity_id = ?1 AND "
                                                      "lost LIKE '%installments%'"),
                                       {debt})
                               .isEmpty();
        EXPECT_TRUE(ones == twos || told) << late.name.toStdString() << " lost its schedule untold";
        return QStringLiteral("%1 and %2 change the schedule of %3, %1 first").arg(early.name, late.name, debt.left(4));
    }

    // The seller cancels a debt (refused and undone), the owner then changes
    // its amount, and the seller edits the debt from its copy. The owner's
    // accepted change must not be overwritten by an edit made from an older
    // copy without a conflict. The debt is made in this step, so no other
    // device has a change of it queued.
    QString refusedThenEditedElsewhere() {
        SimDevice& owner = device(pick(0, 1));
        SimDevice& seller = device(2);
        if (owner.offline || seller.offline || owner.shop() != seller.shop()) return QStringLiteral("nothing to refuse");
        const auto settle = [](SimDevice& d) {
            if (std::optional<QFuture<SyncOutcome>> run = d.engine->running()) wait(*run);
            return wait(d.engine->sync());
        };
        const Customer customer = wait(owner.customers->create(QStringLiteral("R%1").arg(pick(0, 9999)), std::nullopt,
                                                               std::nullopt, std::nullopt, false));
        DebtRepository::NewDebt loan;
        loan.customerId = customer.id;
        loan.amount = qint64(pick(1, 20)) * 10000;
        loan.debtDate = QDate(2026, 11, pick(1, 12));
        const QString debt = wait(owner.debts->create(loan)).id;
        m_made << customer.id << debt;
        settle(owner);
        settle(seller);
        if (seller.column(QStringLiteral("SELECT id FROM debts WHERE id = ?1"), {debt}).isEmpty()) {
            return QStringLiteral("the seller did not get the debt (the service restarted)");
        }
        wait(seller.debts->cancel(debt));
        settle(seller);
        // An odd amount no other write makes: seen at the end, it can only be the owner's.
        const qint64 owners = 1234567 + qint64(pick(0, 999)) * 100;
        DebtRepository::DebtChanges change;
        change.amount = owners;
        wait(owner.debts->update(debt, change));
        const SyncOutcome ownerPushed = settle(owner);
        DebtRepository::DebtChanges note;
        note.description = QStringLiteral("seller's note");
        wait(seller.debts->update(debt, note));
        settle(seller);
        if (ownerPushed.error == nullptr) {
            settle(owner);
            const QString kept = QString::number(owners);
            EXPECT_EQ(owner.column(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {debt}).value(0), kept)
                << "the owner's accepted change was overwritten by the seller's edit of an older copy";
            EXPECT_EQ(seller.column(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {debt}).value(0), kept);
        }
        return QStringLiteral("seller's refused cancel of %1, the owner's amount, the seller's edit").arg(debt.left(4));
    }

    // The owner's two devices change one debt's amount while neither has
    // seen the other's change, then sync in either order; now and then the
    // first push's answer is lost (and the push retried), or the second
    // device is killed between its push's answer and the pull, or its pull
    // is lost. Every accepted change survives, or the device whose change
    // lost holds a note with the value its user wrote.
    QString contestedEdit() {
        SimDevice& one = device(0);
        SimDevice& two = device(1);
        if (one.offline || two.offline || one.shop() != two.shop()) return QStringLiteral("nothing contested");
        const auto settle = [](SimDevice& d) {
            if (std::optional<QFuture<SyncOutcome>> run = d.engine->running()) wait(*run);
            return wait(d.engine->sync());
        };
        settle(one);
        settle(two);
        settle(one);
        const QString unqueued = QStringLiteral(
            "SELECT id FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL AND status <> 'cancelled' AND id NOT IN "
            "(SELECT entity_id FROM sync_queue) ORDER BY id");
        const QStringList onTwo = two.column(unqueued, {two.shop()});
        QStringList both;
        for (const QString& id : one.column(unqueued, {one.shop()})) {
            if (onTwo.contains(id)) both << id;
        }
        const QString debt = anyOf(both);
        if (debt.isEmpty()) return QStringLiteral("no debt both hold");
        // Amounts no other write makes, above anything paid.
        const qint64 first = 90000000 + qint64(pick(0, 99999)) * 10;
        const qint64 second = 80000000 + qint64(pick(0, 99999)) * 10;
        const auto setAmount = [&](SimDevice& d, qint64 amount) {
            DebtRepository::DebtChanges change;
            change.amount = amount;
            wait(d.debts->update(debt, change));
        };
        setAmount(one, first);
        setAmount(two, second);
        const bool oneFirst = pick(0, 1) == 0;
        SimDevice& early = oneFirst ? one : two;
        SimDevice& late = oneFirst ? two : one;
        const int fault = pick(0, 3);
        QString what = QStringLiteral("%1 and %2 change debt %3, %1 first").arg(early.name, late.name, debt.left(4));
        if (fault == 1) {
            early.transport->plan(QStringLiteral("/sync/push"), ScriptedTransport::Fault::answerLost);
            what += QStringLiteral(", its push's answer lost");
        }
        settle(early);
        if (fault == 2) {
            late.transport->plan(QStringLiteral("/sync/pull"), ScriptedTransport::Fault::hang);
            late.engine->sync();
            EXPECT_TRUE(QTest::qWaitFor([&late] { return late.transport->hanging(); }, 20000));
            late.open();
            what += QStringLiteral(", %1 killed before its pull").arg(late.name);
        } else if (fault == 3) {
            late.transport->plan(QStringLiteral("/sync/pull"), ScriptedTransport::Fault::lost);
            what += QStringLiteral(", %1's pull lost").arg(late.name);
        }
        settle(late);
        for (int round = 0; round < 2; ++round) {
            settle(early);
            settle(late);
        }
        wait(m_observerA.engine->sync());
        wait(m_observerB.engine->sync());
        Device& observer = one.shop() == m_observerA.session.shop.id ? m_observerA : m_observerB;
        const QString kept = observer.text(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {debt});
        for (const auto& [d, amount] : {std::pair<SimDevice*, qint64>{&one, first}, {&two, second}}) {
            const QString mine = QString::number(amount);
            const bool noted = !d->column(QStringLiteral("SELECT 1 FROM audit_logs WHERE entity_id = ?1 AND "
                                                         "json_extract(new_data, '$.sync') = 'server_version_kept' "
                                                         "AND json_extract(old_data, '$.amount') = ?2"),
                                          {debt, amount})
                                     .isEmpty();
            EXPECT_TRUE(kept == mine || noted)
                << d->name.toStdString() << "'s accepted or lost amount " << amount << " is gone without a note; the "
                << "service holds " << kept.toStdString() << " (" << what.toStdString() << ")";
            EXPECT_EQ(d->column(QStringLiteral("SELECT amount FROM debts WHERE id = ?1"), {debt}).value(0), kept);
        }
        EXPECT_TRUE(kept == QString::number(first) || kept == QString::number(second)) << what.toStdString();
        return what;
    }

    // A sheet of debts as a user would import it: its customers found by
    // name among the ones the devices make, or made by the import. Now and
    // then a row names the one customer of the shop whose name the service
    // refused, or a new name longer than its column: the plan refuses either
    // on its own row (a name no customer can have), so it is never queued
    // for the service to refuse; the other rows are written.
    QString importSheet(SimDevice& d) {
        const QString shop = d.shop();
        const auto rowIds = [&] {
            return d.column(QStringLiteral("SELECT id FROM customers WHERE shop_id = ?1 UNION ALL "
                                           "SELECT id FROM debts WHERE shop_id = ?1 ORDER BY 1"),
                            {shop});
        };
        // A run still in flight would pull rows in between: the import's own
        // rows are told apart only once it has ended.
        if (std::optional<QFuture<SyncOutcome>> run = d.engine->running()) wait(*run);
        const QStringList before = rowIds();
        QString sheet = QStringLiteral("Mijoz;Telefon;Summa;Sana\n");
        const int rows = pick(1, 4);
        for (int i = 0; i < rows; ++i) {
            const QString name = pick(0, 1) == 0 ? QStringLiteral("C%1").arg(pick(0, 9999))
                                                 : QStringLiteral("I%1").arg(pick(0, 9999));
            sheet += QStringLiteral("%1;;%2;%3.11.2026\n").arg(name).arg(pick(1, 20) * 10000).arg(pick(1, 12));
        }
        const QStringList refusedCustomers =
            d.column(QStringLiteral("SELECT id FROM customers WHERE shop_id = ?1 AND full_name = ?2"),
                     {shop, kRefusedName});
        const bool behindRefused = refusedCustomers.size() == 1 && pick(0, 2) == 0;
        if (behindRefused) sheet += kRefusedName + QStringLiteral(";;7000;02.11.2026\n");
        const bool tooLong = pick(0, 3) == 0;
        if (tooLong) sheet += QString(250, QLatin1Char('y')) + QStringLiteral(";;5000;01.11.2026\n");
        const ImportPlan plan = planImport(readSheet(sheet.toUtf8()), QDate(2026, 11, 30));
        const int planned = rows;
        EXPECT_EQ(plan.rows.size(), planned) << sheet.toStdString();
        EXPECT_EQ(plan.errors.size(), (tooLong ? 1 : 0) + (behindRefused ? 1 : 0)) << sheet.toStdString();
        const ImportResult result = wait(ImportWriter(d.dao).write(plan));
        for (const QString& id : rowIds()) {
            if (before.contains(id)) continue;
            const bool held = behindRefused && !d.column(QStringLiteral("SELECT id FROM debts WHERE id = ?1 AND "
                                                                        "customer_id = ?2"),
                                                         {id, refusedCustomers.front()})
                                                    .isEmpty();
            if (held) {
                m_held.insert(id);
            } else {
                m_made << id;
            }
        }
        return QStringLiteral("import of %1 rows: %2 debts, %3 new customers%4%5")
            .arg(planned)
            .arg(result.debts)
            .arg(result.newCustomers)
            .arg(behindRefused ? QStringLiteral(", the refused customer's row refused") : QString())
            .arg(tooLong ? QStringLiteral(", a long name refused") : QString());
    }

    // What only a fault could store: written below the table layer, queued
    // as a write would queue it, and refused by the service for good.
    QString refusedWrite(SimDevice& d) {
        const bool longName = pick(0, 1) == 0;
        const QString id = newId();
        const QString shop = d.shop();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        AppDatabase* db = d.db.get();
        wait(d.db->transaction([=](Connection& c) {
            if (longName) {
                c.execute(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) "
                                         "VALUES (?1, ?2, ?3, ?3, ?4)"),
                          {id, shop, now, kRefusedName});
                SyncQueueDao(*db).enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("customers"));
            } else {
                c.execute(QStringLiteral("INSERT INTO personal_items (id, shop_id, created_at, updated_at, kind, "
                                         "title, amount) VALUES (?1, ?2, ?3, ?3, 'plan', 'Dream', ?4)"),
                          {id, shop, now, bounds::kMaxAmount + 1});
                SyncQueueDao(*db).enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("personal_items"));
            }
        }));
        m_refused.insert(id);
        return longName ? QStringLiteral("a 250-character name") : QStringLiteral("an amount above the bound");
    }

    // Everyone online, synced until nothing moves; then the checks.
    void quiesce() {
        for (auto& d : m_devices) d->offline = false;
        for (int round = 0; round < 3; ++round) {
            for (auto& d : m_devices) {
                // The first round may join a run that met the service down.
                const SyncOutcome outcome = wait(d->engine->sync());
                if (round > 0) {
                    EXPECT_EQ(outcome.error, nullptr) << d->name.toStdString();
                }
            }
        }
        wait(m_observerA.engine->sync());
        wait(m_observerB.engine->sync());
    }

    void check(const QString& when) {
        SCOPED_TRACE(when.toStdString());
        for (auto& owned : m_devices) {
            SimDevice& d = *owned;
            SCOPED_TRACE(d.name.toStdString());
            const QString shop = d.shop();
            Device& observer = shop == m_observerA.session.shop.id ? m_observerA : m_observerB;

            // The outbox holds only what the service refused for good, and
            // the failures list shows each of it.
            const QStringList queued = d.column(
                QStringLiteral("SELECT q.entity_id || ' ' || ifnull(q.last_error, 'no error') FROM sync_queue q "
                               "WHERE q.entity_id IN (SELECT id FROM customers WHERE shop_id = ?1 UNION ALL SELECT id "
                               "FROM debts WHERE shop_id = ?1 UNION ALL SELECT id FROM payments WHERE shop_id = ?1 "
                               "UNION ALL SELECT id FROM personal_items WHERE shop_id = ?1) ORDER BY 1"),
                {shop});
            // Debts imported for a refused customer wait behind it, listed
            // as waiting for it; one pushed beside its customer before the
            // refusal was refused with it as an orphan, and says so.
            QStringList unexpected;
            for (const QString& line : queued) {
                const QString id = line.section(QLatin1Char(' '), 0, 0);
                const bool refused = m_refused.contains(id) && line.contains(QStringLiteral("INVALID_DATA"));
                const bool held = m_held.contains(id) && (line.endsWith(QStringLiteral(" no error")) ||
                                                          line.contains(QStringLiteral(" MISSING_PARENT:")));
                if (!refused && !held) unexpected << line;
            }
            EXPECT_EQ(joined(unexpected), "") << "queued beyond the refusals";
            const FailurePage page = wait(d.engine->failurePage(1000));
            EXPECT_EQ(page.total, queued.size());
            EXPECT_EQ(qsizetype(page.rows.size()), queued.size());
            for (const SyncQueueRow& listed : page.rows) {
                if (!m_held.contains(listed.entityId)) continue;
                const QString reason = listed.lastError.value_or(QString());
                EXPECT_TRUE(reason == SyncQueueDao::kWaitsForParent || reason.startsWith(QStringLiteral("MISSING_PARENT:")))
                    << reason.toStdString();
            }

            // Its live rows are the service's, refused and held rows aside.
            const QSet<QString> leftOut = m_refused + m_held;
            const QStringList mine =
                wait(d.db->read([shop, leftOut](Connection& c) { return shopLedger(c, shop, leftOut); }));
            const QStringList theirs =
                wait(observer.db.read([shop, leftOut](Connection& c) { return shopLedger(c, shop, leftOut); }));
            EXPECT_EQ(joined(mine), joined(theirs));

            // The money rules hold and the allocations are an oldest-first
            // spread (spread again in a transaction that is rolled back).
            QStringList breaches, respread;
            LedgerDao dao(*d.db, shop, d.session->user.id);
            try {
                wait(d.db->transaction([&](Connection& c) {
                    breaches = breachesOf(c);
                    const QStringList before = shopLedger(c, shop, leftOut);
                    c.forEachRow(QStringLiteral("SELECT id FROM customers WHERE shop_id = ?1"), {shop},
                                 [&](const RowView& row) { dao.recomputeAllocations(c, row.text(0)); });
                    for (const QString& line : shopLedger(c, shop, leftOut)) {
                        if (!before.contains(line)) respread << line;
                    }
                    throw RolledBackSpread();
                }));
            } catch (const RolledBackSpread&) {
            }
            EXPECT_EQ(joined(breaches), "");
            EXPECT_EQ(joined(respread), "");
            // The service's schedules add up too, as a device that never writes reads them.
            EXPECT_EQ(joined(wait(observer.db.read(
                          [shop](Connection& c) { return debt_schedule::mismatches(c, shop); }))),
                      "");
        }
    }

    // Every row any device made reached the service (live or deleted).
    void checkNothingLost() {
        QStringList missing;
        const QSet<QString> atService = [&] {
            QSet<QString> ids;
            for (Device* observer : {&m_observerA, &m_observerB}) {
                const QStringList all = wait(observer->db.read([](Connection& c) {
                    QStringList out;
                    c.forEachRow(QStringLiteral("SELECT id FROM customers UNION ALL SELECT id FROM debts UNION ALL "
                                                "SELECT id FROM payments"),
                                 {}, [&](const RowView& row) { out << row.text(0); });
                    return out;
                }));
                for (const QString& id : all) ids.insert(id);
            }
            return ids;
        }();
        for (const QString& id : m_made) {
            if (!atService.contains(id)) missing << id;
        }
        EXPECT_EQ(joined(missing), "") << "made on a device, never at the service";
    }

    // The device that switches shops keeps each shop's unsent changes until
    // it is signed in to that shop again: it visits the other shop, then
    // comes back to its first, syncing in each.
    void visitEveryShop() {
        SimDevice& d = device(1);
        const auto switchTo = [&](const QString& phone) {
            wait(d.auth->logout());
            signIn(d, phone);
        };
        if (d.shop() == m_observerA.session.shop.id) switchTo(m_ownerB);
        quiesce();
        switchTo(m_ownerA);
        quiesce();
    }

private:
    std::mt19937 m_rng;
    std::vector<std::unique_ptr<SimDevice>> m_devices;
    Device& m_observerA;
    Device& m_observerB;
    QString m_ownerA, m_ownerB;
    QStringList m_made;
    QSet<QString> m_refused;
    QSet<QString> m_held;  // debts waiting behind a refused customer
};

void SyncSimulation::runSeed(unsigned seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    QTemporaryDir dir;
    SeedRun run(service.url(), dir.path(), seed, shopA.ownerPhone, sellerPhone, shopB.ownerPhone, observerA,
                observerB);
    QStringList trace;
    const int total = operations();
    for (int i = 1; i <= total; ++i) {
        trace << run.step([this] {
            service.stop();
            service.start();
        });
        if (i % 20 == 0 || i == total) {
            run.quiesce();
            SCOPED_TRACE(("after: " + trace.join(QStringLiteral("; "))).toStdString());
            run.check(QStringLiteral("quiet point after %1 steps").arg(i));
            if (HasFailure()) return;
        }
    }
    SCOPED_TRACE(("after: " + trace.join(QStringLiteral("; "))).toStdString());
    run.visitEveryShop();
    run.check(QStringLiteral("after the visit to every shop"));
    run.checkNothingLost();
}

TEST_P(SyncSimulation, seededRunsConvergeAndLoseNothing) {
    const unsigned seed = GetParam().seed;
    runSeed(seed);
    if (HasFailure()) return;
    // A long run by hand shows which of its seeds ended clean.
    std::fprintf(stderr, "seed %u: %d operations, no finding\n", seed, operations());
}

INSTANTIATE_TEST_SUITE_P(On, SyncSimulation, ::testing::ValuesIn(simulationRows()),
                         [](const ::testing::TestParamInfo<SimulationRow>& info) {
                             return std::string(info.param.store == ServiceStore::sqlite ? "SQLite" : "PostgreSQL") +
                                    "_seed" + std::to_string(info.param.seed);
                         });

}  // namespace
