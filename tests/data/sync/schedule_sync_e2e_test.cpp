// A credit's instalment schedule changed on two of the owner's computers
// while neither had seen the other's change, and by a seller, against the
// real service on each store. The schedule is part of its credit: the first
// change to reach the service stays whole, the other computer takes it and is
// told what it lost, and every computer and the service hold parts that add
// up to the credit's amount.

#include "data/sync/service_devices.h"

#include "core/errors/app_exception.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/lost_edits.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

// 1 200 000 so'm in tiyin, and the parts of the scenarios.
constexpr qint64 kCredit = 120000000;
constexpr qint64 k300 = 30000000, k400 = 40000000, k500 = 50000000, k600 = 60000000, k700 = 70000000, k800 = 80000000,
                 k900 = 90000000;

QList<InstallmentDraft> parts(std::initializer_list<qint64> amounts) {
    QList<InstallmentDraft> out;
    int month = 1;
    for (const qint64 amount : amounts) out.append({QDate(2027, month++, 15), amount});
    return out;
}

// The live parts of the debt as a device holds them, "amount@day + ...".
QString scheduleOf(Device& d, const QString& debt) {
    return d.text(QStringLiteral("SELECT group_concat(amount || '@' || due_date, ' + ') FROM (SELECT amount, due_date "
                                 "FROM debt_installments WHERE debt_id = ?1 AND deleted_at IS NULL ORDER BY due_date, id)"),
                  {debt});
}

QString shown(std::initializer_list<qint64> amounts) {
    QStringList out;
    int month = 1;
    for (const qint64 amount : amounts) {
        out << QStringLiteral("%1@2027-%2-15").arg(amount).arg(month++, 2, 10, QLatin1Char('0'));
    }
    return out.join(QStringLiteral(" + "));
}

// What the device's user is told of the debt: "field: mine -> kept", the
// schedule's parts by their amounts.
QString toldOf(Device& d, bool owner) {
    const NoteReader reader{d.session.shop.id, d.session.user.id, owner};
    return wait(d.db.read([reader](Connection& c) {
        QStringList lines;
        for (const LostEdit& edit : borvik::LostEdits::read(c, reader)) {
            for (const LostValue& v : edit.values) {
                const auto side = [](const nlohmann::json& j) {
                    if (!j.is_array()) return QString::fromStdString(j.dump());
                    QStringList amounts;
                    for (const nlohmann::json& part : j) amounts << QString::number(part.value("amount", qint64(0)));
                    return amounts.join(QStringLiteral(" + "));
                };
                lines << QStringLiteral("%1: %2 -> %3").arg(v.field, side(v.mine), side(v.kept));
            }
        }
        return lines.join(QLatin1Char('\n'));
    }));
}

QString mismatches(Device& d) {
    const QString shop = d.session.shop.id;
    return wait(d.db.read([shop](Connection& c) { return debt_schedule::mismatches(c, shop).join(QLatin1Char('\n')); }));
}

class ScheduleSync : public ::testing::TestWithParam<ServiceStore> {
protected:
    void SetUp() override {
        phone = uniquePhone();
        owner.signedIn(wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
        other.signedIn(wait(other.auth->login(phone, kPassword)));
        observer.signedIn(wait(observer.auth->login(phone, kPassword)));
        const Customer customer = wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt,
                                                               std::nullopt, false));
        customerId = customer.id;
    }

    QString credit(std::initializer_list<qint64> amounts) {
        DebtRepository::NewDebt input;
        input.customerId = customerId;
        input.kind = DebtKind::qemdo;
        input.amount = kCredit;
        input.debtDate = QDate(2026, 12, 1);
        input.installments = parts(amounts);
        const QString id = wait(owner.debts->create(input)).id;
        EXPECT_EQ(owner.sync().error, nullptr);
        EXPECT_EQ(other.sync().error, nullptr);
        return id;
    }

    static void setSchedule(Device& d, const QString& debt, std::initializer_list<qint64> amounts) {
        DebtRepository::DebtChanges change;
        change.installments = parts(amounts);
        wait(d.debts->update(debt, change));
    }

    // Every device that syncs, and the service as a fresh device reads it,
    // hold this schedule of the debt, and no debt whose parts miss its amount.
    void expectEverywhere(const QString& debt, const QString& schedule, std::initializer_list<Device*> devices) {
        Device fresh(service.url());
        fresh.signedIn(wait(fresh.auth->login(phone, kPassword)));
        EXPECT_EQ(fresh.sync().error, nullptr);
        EXPECT_EQ(observer.sync().error, nullptr);
        for (Device* d : devices) EXPECT_EQ(d->sync().error, nullptr);
        std::vector<Device*> all(devices);
        all.push_back(&observer);
        all.push_back(&fresh);
        for (Device* d : all) {
            EXPECT_EQ(scheduleOf(*d, debt).toStdString(), schedule.toStdString());
            EXPECT_EQ(mismatches(*d).toStdString(), "");
            EXPECT_EQ(d->text(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), QStringLiteral("0"));
        }
    }

    RealService service{GetParam()};
    QString phone;
    Device owner{service.url()};
    Device other{service.url()};
    Device observer{service.url()};
    QString customerId;
};

// Both computers change the schedule of 600 000 + 600 000 offline, into
// 500 000 + 700 000 and 400 000 + 800 000, and sync in either order: the
// first to reach the service stays on both, whole; the other is told its
// schedule, and applying it again puts the whole of it back everywhere.
TEST_P(ScheduleSync, twoComputersChangeOneScheduleAndTheFirstToArriveStaysWhole) {
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "the owner's computer first" : "the other computer first");
        const QString debt = credit({k600, k600});
        setSchedule(owner, debt, {k500, k700});
        setSchedule(other, debt, {k400, k800});
        Device& first = ownerFirst ? owner : other;
        Device& second = ownerFirst ? other : owner;
        EXPECT_EQ(first.sync().applied, 1);
        EXPECT_EQ(second.sync().conflicts, 1);
        const bool ownersKept = ownerFirst;
        const QString kept = ownersKept ? shown({k500, k700}) : shown({k400, k800});
        expectEverywhere(debt, kept, {&owner, &other});
        EXPECT_EQ(toldOf(first, true).toStdString(), "");
        const QString lost = ownersKept ? QStringLiteral("installments: 40000000 + 80000000 -> 50000000 + 70000000")
                                        : QStringLiteral("installments: 50000000 + 70000000 -> 40000000 + 80000000");
        EXPECT_EQ(toldOf(second, true).toStdString(), lost.toStdString());

        // "Apply again": the debt's own update, the whole schedule.
        const QList<LostEdit> notes = wait(second.db.read([&second](Connection& c) {
            return borvik::LostEdits::read(c, {second.session.shop.id, second.session.user.id, true});
        }));
        ASSERT_EQ(notes.size(), 1);
        wait(borvik::LostEdits(second.db).reapply(notes.front().id, second.session.shop.id, second.session.user.id));
        EXPECT_EQ(second.sync().applied, 1);
        expectEverywhere(debt, ownersKept ? shown({k400, k800}) : shown({k500, k700}), {&owner, &other});
        EXPECT_EQ(toldOf(owner, true).toStdString(), "");
        EXPECT_EQ(toldOf(other, true).toStdString(), "");
    }
}

// The other computer's note says "yours 400 000 + 800 000, kept 500 000 +
// 700 000"; a third computer then makes it 300 000 + 900 000, and the other
// computer pulls it. "Apply again" pressed on what the note showed writes
// nothing over the later schedule: the note shows 300 000 + 900 000 and asks
// again, and applied on that, the other computer's schedule goes everywhere.
TEST_P(ScheduleSync, applyAgainAfterALaterScheduleAsksAgain) {
    const QString debt = credit({k600, k600});
    setSchedule(owner, debt, {k500, k700});
    setSchedule(other, debt, {k400, k800});
    EXPECT_EQ(owner.sync().applied, 1);
    EXPECT_EQ(other.sync().conflicts, 1);
    const auto notes = [this] {
        return wait(other.db.read([this](Connection& c) {
            return borvik::LostEdits::read(c, {other.session.shop.id, other.session.user.id, true});
        }));
    };
    const QList<LostEdit> seen = notes();
    ASSERT_EQ(seen.size(), 1);

    EXPECT_EQ(observer.sync().error, nullptr);
    setSchedule(observer, debt, {k300, k900});
    EXPECT_EQ(observer.sync().applied, 1);
    EXPECT_EQ(other.sync().error, nullptr);
    EXPECT_EQ(toldOf(other, true).toStdString(), "installments: 40000000 + 80000000 -> 30000000 + 90000000");
    std::optional<ErrorMessage> failure;
    try {
        wait(borvik::LostEdits(other.db).reapply(seen.front().id, other.session.shop.id, other.session.user.id, true,
                                                 seen.front().values));
    } catch (const AppException& e) {
        failure = e.messageKey();
    }
    EXPECT_EQ(failure, ErrorMessage::validation);
    expectEverywhere(debt, shown({k300, k900}), {&owner, &other});

    const QList<LostEdit> now = notes();
    ASSERT_EQ(now.size(), 1);
    wait(borvik::LostEdits(other.db).reapply(now.front().id, other.session.shop.id, other.session.user.id, true,
                                             now.front().values));
    EXPECT_EQ(other.sync().applied, 1);
    expectEverywhere(debt, shown({k400, k800}), {&owner, &other});
    EXPECT_EQ(toldOf(other, true).toStdString(), "");
    EXPECT_EQ(toldOf(owner, true).toStdString(), "");
}

// The other computer's change reaches the service first and is pulled by the
// owner's before the owner's own schedule is pushed (its push refused for a
// while by a fault): the pulled credit takes the place of the queued one and
// its schedule replaces the owner's, told.
TEST_P(ScheduleSync, aScheduleLostToAPulledCreditIsPutAsideAndTold) {
    const QString debt = credit({k600, k600});
    setSchedule(owner, debt, {k500, k700});
    setSchedule(other, debt, {k400, k800});
    EXPECT_EQ(other.sync().applied, 1);
    // The owner's entry is parked (refused ten times) so that the pull meets it.
    wait(owner.db.transaction([](Connection& c) {
        c.execute(QStringLiteral("UPDATE sync_queue SET attempts = 10, last_error = 'rejected'"));
    }));
    EXPECT_EQ(owner.sync().error, nullptr);
    EXPECT_EQ(scheduleOf(owner, debt).toStdString(), shown({k400, k800}).toStdString());
    EXPECT_EQ(toldOf(owner, true).toStdString(), "installments: 50000000 + 70000000 -> 40000000 + 80000000");
    expectEverywhere(debt, shown({k400, k800}), {&owner, &other});
}

// A seller may change a schedule's parts but delete none: a change that
// drops a part is refused with its credit, whole, and the seller's computer
// takes the service's schedule back and is told. The owner's cancel later
// leaves the parts as they are: they still add up.
TEST_P(ScheduleSync, aSellersDeletionsAreRefusedWithTheirCreditWhole) {
    const QString sellerPhone = addSeller(owner);
    Device seller{service.url()};
    seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
    const QString debt = credit({k400, k400, k400});
    EXPECT_EQ(seller.sync().error, nullptr);

    setSchedule(seller, debt, {k600, k600});
    const SyncOutcome refused = seller.sync();
    EXPECT_EQ(refused.forbidden, 1);
    EXPECT_EQ(scheduleOf(seller, debt).toStdString(), shown({k400, k400, k400}).toStdString());
    EXPECT_EQ(toldOf(seller, false).toStdString(), "installments: 60000000 + 60000000 -> 40000000 + 40000000 + 40000000");
    expectEverywhere(debt, shown({k400, k400, k400}), {&owner, &other, &seller});

    // Parts changed in place are the seller's to change.
    setSchedule(seller, debt, {k300, k400, k500});
    EXPECT_EQ(seller.sync().applied, 1);
    expectEverywhere(debt, shown({k300, k400, k500}), {&owner, &other, &seller});

    wait(owner.debts->cancel(debt));
    expectEverywhere(debt, shown({k300, k400, k500}), {&owner, &other, &seller});
    EXPECT_EQ(owner.text(QStringLiteral("SELECT status FROM debts WHERE id = ?1"), {debt}), QStringLiteral("cancelled"));
}

INSTANTIATE_TEST_SUITE_P(On, ScheduleSync, ::testing::ValuesIn(serviceStores()), serviceStoreName);

}  // namespace
