// Borrowings of one shop on two devices that work offline and then meet
// through the real service: no repayment is left under a deleted borrowing.

#include "data/sync/service_devices.h"

#include "core/utils/clock.h"
#include "data/local/personal_dao.h"
#include "data/sync/revived_parents.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

QList<Borrowing> revivalTestBorrowings(Device& device, PersonalDao& personal) {
    return wait(device.db.read([&](Connection& c) { return personal.borrowings(c); }));
}

QList<RevivedBorrowing> revivalTestNotices(Device& device) {
    return wait(device.db.read(
        [&](Connection& c) { return BorrowingRevival::notices(c, device.session.shop.id, QString()); }));
}

}  // namespace

// "Bobur" lent 200 000, 30 000 of it repaid and synced. Offline, the first
// device deletes the borrowing and the second records a repayment of 50 000.
// In whichever order they sync, both end with the borrowing shown with both
// repayments (80 000 repaid), and the device that deleted it is told of the
// 50 000 that brought it back; the other is not.
TEST(BorrowingsOnTwoDevices, aRepaymentMeetingADeletionBringsTheBorrowingBack) {
    for (const bool deleterFirst : {true, false}) {
        SCOPED_TRACE(deleterFirst ? "the deleting device syncs first" : "the repaying device syncs first");
        RealService service;
        Device first{service.url()};
        Device second{service.url()};
        const QString phone = uniquePhone();
        first.signedIn(
            wait(first.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
        second.signedIn(wait(second.auth->login(phone, kPassword)));
        PersonalDao firstPersonal(first.db, first.session.shop.id);
        PersonalDao secondPersonal(second.db, second.session.shop.id);
        const QDate today = Clock::today();
        const Borrowing bobur = wait(firstPersonal.createBorrowing(
            {.amount = 20000000, .borrowedDate = today, .lenderName = QStringLiteral("Bobur")}));
        wait(firstPersonal.addRepayment(3000000, bobur.id, today));
        for (Device* device : {&first, &second}) ASSERT_EQ(device->sync().error, nullptr);

        service.stop();
        wait(firstPersonal.deleteBorrowing(bobur.id));
        wait(secondPersonal.addRepayment(5000000, bobur.id, today));
        service.start();
        Device& a = deleterFirst ? first : second;
        Device& b = deleterFirst ? second : first;
        // Each may bring it back before it hears of the other doing so.
        for (Device* device : {&a, &b, &a, &b, &a}) EXPECT_EQ(device->sync().error, nullptr);

        for (Device* device : {&first, &second}) {
            SCOPED_TRACE(device == &first ? "deleting device" : "repaying device");
            PersonalDao& personal = device == &first ? firstPersonal : secondPersonal;
            const QList<Borrowing> shown = revivalTestBorrowings(*device, personal);
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].id, bobur.id);
            EXPECT_EQ(shown[0].repaid, 8000000);
            EXPECT_EQ(shown[0].left(), 12000000);
            EXPECT_EQ(device->text(QStringLiteral("SELECT count(*) FROM sync_queue")), QStringLiteral("0"));
        }
        const QList<RevivedBorrowing> told = revivalTestNotices(first);
        ASSERT_EQ(told.size(), 1);
        EXPECT_EQ(told[0].borrowingId, bobur.id);
        EXPECT_EQ(told[0].amount, 5000000);
        EXPECT_TRUE(revivalTestNotices(second).isEmpty());
    }
}
