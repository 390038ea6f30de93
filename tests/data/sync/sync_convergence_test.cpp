// Several devices of one shop write to the same customers while apart, then
// sync with the real service in turn: every device must end with the same
// ledger, exact to the tiyin, and that ledger must be what a full spread of
// the payments over the debts gives.

#include "data/sync/service_devices.h"

#include "core/errors/app_exception.h"
#include "data/sync/ledger_rules_check.h"

#include <QMap>

#include <algorithm>
#include <functional>
#include <random>

using namespace borvik;
using namespace borvik::testing;

namespace {

struct RolledBack : std::exception {};

std::string lines(const QStringList& list) { return list.join(QLatin1Char('\n')).toStdString(); }

QStringList customersOf(Connection& c) {
    QStringList ids;
    c.forEachRow(QStringLiteral("SELECT id FROM customers ORDER BY id"), {},
                 [&](const RowView& row) { ids << row.text(0); });
    return ids;
}

// One shop: the owner's two devices and a seller's, each with its own
// database, signed in to one service.
class ShopDevices : public ::testing::Test {
public:
    void SetUp() override {
        const QString ownerPhone = uniquePhone();
        owner.signedIn(
            wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
        const QString sellerPhone = addSeller(owner);
        ownersOther.signedIn(wait(ownersOther.auth->login(ownerPhone, kPassword)));
        seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
        ASSERT_EQ(seller.session.user.role, UserRole::seller);
    }

    Customer addCustomer(Device& d, const QString& name) {
        return wait(d.customers->create(name, std::nullopt, std::nullopt, std::nullopt, false));
    }
    Debt addDebt(Device& d, const QString& customer, qint64 amount, const QDate& day) {
        DebtRepository::NewDebt input;
        input.customerId = customer;
        input.amount = amount;
        input.debtDate = day;
        input.dueDate = day.addDays(30);
        return wait(d.debts->create(input));
    }
    QString pay(Device& d, const QString& customer, qint64 amount, const QDate& day) {
        return wait(d.payments->create(amount, customer, PaymentMethod::cash, std::nullopt, day)).payment.id;
    }

    void syncOk(Device& d) {
        const SyncOutcome outcome = d.sync();
        EXPECT_EQ(outcome.error, nullptr) << d.session.user.fullName.toStdString();
    }

    // Each device's ledger, what breaks the money rules on it, and what a
    // full spread of its rows would change (computed in a transaction that
    // is then rolled back).
    struct Seen {
        QStringList ledger, breaches, respread;
    };
    Seen look(Device& d) {
        Seen seen;
        try {
            wait(d.db.transaction([&](Connection& c) {
                seen.ledger = ledgerOf(c);
                seen.breaches = breachesOf(c);
                for (const QString& customer : customersOf(c)) d.dao->recomputeAllocations(c, customer);
                const QStringList full = ledgerOf(c);
                for (const QString& line : seen.ledger) {
                    if (!full.contains(line)) seen.respread << QStringLiteral("stored only: ") + line;
                }
                for (const QString& line : full) {
                    if (!seen.ledger.contains(line)) seen.respread << QStringLiteral("spread only: ") + line;
                }
                throw RolledBack();
            }));
        } catch (const RolledBack&) {
        }
        return seen;
    }

    // Every device holds the same ledger, breaks no money rule, has nothing
    // left to push, and holds what a full spread gives.
    void expectConverged() {
        SCOPED_TRACE("after syncing");
        const Seen first = look(owner);
        for (Device* d : devices()) {
            const Seen seen = look(*d);
            SCOPED_TRACE(("on the " + nameOf(*d)).toStdString());
            EXPECT_EQ(lines(seen.breaches), "");
            EXPECT_EQ(lines(seen.respread), "");
            EXPECT_EQ(lines(seen.ledger), lines(first.ledger));
            EXPECT_EQ(d->text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
        }
    }

    std::vector<Device*> devices() { return {&owner, &ownersOther, &seller}; }
    QString nameOf(const Device& d) const {
        return &d == &owner         ? QStringLiteral("owner's device")
               : &d == &ownersOther ? QStringLiteral("owner's second device")
                                    : QStringLiteral("seller's device");
    }

    void syncAll() {
        for (Device* d : devices()) syncOk(*d);
    }

    QStringList idsOf(Device& d, const QString& sql, const SqlParams& params = {}) {
        return wait(d.db.read([sql, params](Connection& c) {
            QStringList ids;
            c.forEachRow(sql, params, [&](const RowView& row) { ids << row.text(0); });
            return ids;
        }));
    }

    // One write of any kind on the device, on a customer, debt or payment
    // picked from those it knows; what the ledger refuses is part of the mix.
    QString randomWrite(Device& d, QStringList& customers, std::mt19937& rng) {
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        const auto anyOf = [&](const QStringList& ids) {
            return ids.isEmpty() ? QString() : ids[pick(0, int(ids.size()) - 1)];
        };
        const auto amount = [&] { return qint64(pick(1, 20)) * 10000 + (pick(0, 3) == 0 ? pick(1, 99) : 0); };
        const QDate day = QDate(2026, 11, pick(1, 12));
        const QString customer = anyOf(customers);
        const int kind = pick(0, 12);
        QString what;
        try {
            if (kind == 0) {
                what = QStringLiteral("customer");
                customers << addCustomer(d, QStringLiteral("Customer %1").arg(customers.size())).id;
            } else if (kind <= 3) {
                const qint64 a = amount();
                what = QStringLiteral("debt %1 on %2 for %3").arg(a).arg(day.day()).arg(customer.left(4));
                addDebt(d, customer, a, day);
            } else if (kind <= 7) {
                const qint64 a = amount();
                what = QStringLiteral("payment %1 on %2 for %3").arg(a).arg(day.day()).arg(customer.left(4));
                pay(d, customer, a, day);
            } else if (kind <= 9) {
                const QString debt = anyOf(idsOf(
                    d, QStringLiteral(
                           "SELECT id FROM debts WHERE deleted_at IS NULL AND status <> 'cancelled' ORDER BY id")));
                if (debt.isEmpty()) return nameOf(d) + QStringLiteral(": no debt to change");
                DebtRepository::DebtChanges changes;
                changes.amount = amount();
                what = QStringLiteral("debt %1 to %2").arg(debt.left(4)).arg(*changes.amount);
                wait(d.debts->update(debt, changes));
            } else if (kind <= 10) {
                // The seller's cancellation is refused and undone by setting
                // the debt open again; an edit of the same debt since the
                // last sync travels in the same refused change and stays on
                // the seller's device alone. So the seller cancels only debts
                // it has not changed since then.
                const QString debt = anyOf(
                    idsOf(d,
                          QStringLiteral("SELECT id FROM debts WHERE deleted_at IS NULL AND status <> 'cancelled' "
                                         "AND (?1 OR id NOT IN (SELECT entity_id FROM sync_queue)) ORDER BY id"),
                          {&d != &seller}));
                if (debt.isEmpty()) return nameOf(d) + QStringLiteral(": no debt to cancel");
                what = QStringLiteral("cancel debt %1").arg(debt.left(4));
                wait(d.debts->cancel(debt));
            } else {
                const QString paid =
                    anyOf(idsOf(d, QStringLiteral("SELECT id FROM payments WHERE deleted_at IS NULL ORDER BY id")));
                if (paid.isEmpty()) return nameOf(d) + QStringLiteral(": no payment to delete");
                what = QStringLiteral("delete payment %1").arg(paid.left(4));
                wait(d.payments->softDelete(paid));
            }
        } catch (const std::exception& e) {
            what += QStringLiteral(" (refused: %1)").arg(QString::fromUtf8(e.what()));
        }
        return nameOf(d) + QStringLiteral(": ") + what;
    }

    RealService service;
    Device owner{service.url()};
    Device ownersOther{service.url()};
    Device seller{service.url()};
};

// Cases written out, all at once, each on a customer of its own (named after
// the case) whose debts every device knows: writes before the devices part,
// then writes made apart, then syncs in one order or the other and once more
// each.
TEST_F(ShopDevices, writesMadeApartConvergeInEitherOrder) {
    struct Made {
        QString customer;
        QStringList debts;
        QString paid;
    };
    using Write = std::function<void(Made&)>;
    struct Apart {
        const char* name;
        std::vector<std::pair<qint64, int>> debts;  // amount, day of November
        Write before, owner, other;
    };
    const auto nov = [](int day) { return QDate(2026, 11, day); };
    const Write nothing = [](Made&) {};
    const auto changeAmount = [](Device& d, const QString& debt, qint64 amount) {
        DebtRepository::DebtChanges changes;
        changes.amount = amount;
        wait(d.debts->update(debt, changes));
    };
    const std::vector<Apart> cases = {
        {"later payment here, earlier one there",
         {{100000, 1}, {100000, 2}},
         nothing,
         [&](Made& m) { pay(owner, m.customer, 100000, nov(10)); },
         [&](Made& m) { pay(ownersOther, m.customer, 100000, nov(5)); }},
        {"two payments pay more than owed",
         {{150000, 1}},
         nothing,
         [&](Made& m) { pay(owner, m.customer, 100000, nov(3)); },
         [&](Made& m) { pay(ownersOther, m.customer, 100000, nov(4)); }},
        {"an earlier debt takes the other's payment",
         {{80000, 5}},
         nothing,
         [&](Made& m) { addDebt(owner, m.customer, 50000, nov(1)); },
         [&](Made& m) { pay(ownersOther, m.customer, 60000, nov(6)); }},
        {"a debt cancelled while the other pays it",
         {{70000, 1}, {40000, 2}},
         nothing,
         [&](Made& m) { wait(owner.debts->cancel(m.debts[0])); },
         [&](Made& m) { pay(ownersOther, m.customer, 90000, nov(7)); }},
        {"a payment deleted while the other pays",
         {{100000, 1}, {100000, 2}},
         [&](Made& m) { m.paid = pay(owner, m.customer, 30000, nov(3)); },
         [&](Made& m) { wait(owner.payments->softDelete(m.paid)); },
         [&](Made& m) { pay(ownersOther, m.customer, 120000, nov(4)); }},
        {"one debt's amount changed on both",
         {{100000, 1}},
         nothing,
         [&](Made& m) { changeAmount(owner, m.debts[0], 90000); },
         [&](Made& m) {
             changeAmount(ownersOther, m.debts[0], 120000);
             pay(ownersOther, m.customer, 110000, nov(9));
         }},
        {"a seller's cancel and delete refused",
         {{50000, 1}, {50000, 2}},
         [&](Made& m) { m.paid = pay(seller, m.customer, 20000, nov(2)); },
         [&](Made& m) { pay(owner, m.customer, 70000, nov(8)); },
         [&](Made& m) {
             wait(seller.debts->cancel(m.debts[1]));
             wait(seller.payments->softDelete(m.paid));
         }},
        {"a seller's new rows discarded unsent",
         {{60000, 1}},
         nothing,
         [&](Made& m) { pay(owner, m.customer, 10000, nov(3)); },
         [&](Made& m) {
             wait(seller.payments->softDelete(pay(seller, m.customer, 25000, nov(2))));
             wait(seller.debts->cancel(addDebt(seller, m.customer, 40000, nov(4)).id));
         }},
    };
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "the owner's device first" : "the owner's device last");
        std::vector<Made> made(cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            made[i].customer = addCustomer(owner, QString::fromUtf8(cases[i].name)).id;
            for (const auto& [amount, day] : cases[i].debts) {
                made[i].debts << addDebt(owner, made[i].customer, amount, nov(day)).id;
            }
        }
        syncAll();
        for (size_t i = 0; i < cases.size(); ++i) cases[i].before(made[i]);
        syncAll();
        for (size_t i = 0; i < cases.size(); ++i) {
            cases[i].owner(made[i]);
            cases[i].other(made[i]);
        }
        std::vector<Device*> order = devices();
        if (!ownerFirst) std::reverse(order.begin(), order.end());
        for (Device* d : order) syncOk(*d);
        syncAll();
        expectConverged();
    }
}

// Random writes of every kind on all three devices between syncs in a
// random order. The seed is in every failure's trace; BORVIK_SYNC_SEED
// runs that seed again (row ids and instants still differ from run to run).
TEST_F(ShopDevices, randomWritesMadeApartConverge) {
    bool given = false;
    const unsigned fromEnvironment = qEnvironmentVariable("BORVIK_SYNC_SEED").toUInt(&given);
    const unsigned seed = given ? fromEnvironment : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    QStringList customers;
    for (int i = 0; i < 2; ++i) customers << addCustomer(owner, QStringLiteral("Customer %1").arg(i)).id;
    syncAll();

    std::vector<QString> trace;
    for (int round = 0; round < 8; ++round) {
        for (Device* d : devices()) {
            for (int w = pick(1, 4); w > 0; --w) trace.push_back(randomWrite(*d, customers, rng));
        }
        std::vector<Device*> order = devices();
        std::shuffle(order.begin(), order.end(), rng);
        for (Device* d : order) syncOk(*d);
        syncAll();
        SCOPED_TRACE(QStringLiteral("round %1 after: %2")
                         .arg(round)
                         .arg(QStringList(trace.begin(), trace.end()).join(QStringLiteral("; ")))
                         .toStdString());
        expectConverged();
        if (HasFailure()) return;
    }
}

}  // namespace
