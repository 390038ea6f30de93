// What one shop's session showed never reaches the next session's screens or
// backup: every holder of shop data follows the session.

#include "core/files/private_temp.h"
#include "data/backup/backup_archive.h"
#include "data/backup/backup_service.h"
#include "data/local/cash_dao.h"
#include "data/local/personal_dao.h"
#include "features/cash/cash_providers.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/personal/personal_providers.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"

#include <gtest/gtest.h>

#include <functional>

namespace borvik::testing {
namespace {

// Each text names its shop, so one left behind can be recognised both in a holder's rows and in
// the raw bytes of the backup.
const QString kBill = QStringLiteral("Ijara-ShopOne");
const QString kLender = QStringLiteral("Lender-ShopOne");
const QString kEvent = QStringLiteral("Birthday-ShopOne");
const QString kTemplate = QStringLiteral("Template-ShopOne {name}");

// Reads a list provider and turns its rows into plain texts. A provider without a value yet gives
// an empty list, so callers poll when they expect a row.
template <class T, class Text>
QStringList textsOf(ProviderContainer& container, const StreamProvider<QList<T>>& holder, Text text) {
    QStringList out;
    for (const T& row : container.read(holder)->state().valueOr({})) out << text(row);
    return out;
}

struct Holder {
    const char* name;        // and the screens that show it
    const QString ownText;   // what shop one put there
    // Hides the row type, so that bills, borrowings, items and the template can be checked by the
    // same loop.
    std::function<QStringList(ProviderContainer&)> texts;
};

// Built once, on the first call. The container is handed in at each read, so no entry holds on to
// a session. A new holder of shop data is covered only after it is added here.
const std::vector<Holder>& holders() {
    static const std::vector<Holder> all = {
        {"bills (calendar)", kBill,
         [](ProviderContainer& c) {
             return textsOf(c, scheduledPaymentsProvider, [](const ScheduledPaymentView& v) { return v.payment.title; });
         }},
        {"upcoming bills (Home card, bell)", kBill,
         [](ProviderContainer& c) {
             return textsOf(c, upcomingPaymentsProvider, [](const ScheduledPaymentView& v) { return v.payment.title; });
         }},
        {"borrowings (calendar)", kLender,
         [](ProviderContainer& c) {
             return textsOf(c, borrowingsProvider, [](const Borrowing& b) { return b.lenderName; });
         }},
        {"dated items (Home card, calendar)", kEvent,
         [](ProviderContainer& c) {
             return textsOf(c, datedItemsProvider, [](const PersonalItem& i) { return i.title; });
         }},
        {"message template (Settings)", kTemplate,
         [](ProviderContainer& c) {
             // The template is a single value and not a list, so it is wrapped as a list of one,
             // or of none while it has no value.
             const auto& state = c.read(messageTemplateProvider)->state();
             return state.hasValue() ? QStringList{state.value()->text} : QStringList{};
         }},
    };
    return all;
}

class SessionHolders : public LedgerUiFixture {
protected:
    // Shop one's bill, borrowing, special day and template, each shown.
    void fillShopOne() {
        NewScheduledPayment bill;
        bill.title = kBill;
        bill.amount = 300'000'00;
        bill.dueDate = QDate(2024, 3, 20);
        awaitUi(container().read(cashDaoProvider)->createScheduled(bill));
        NewBorrowing loan;
        loan.amount = 1'000'000'00;
        loan.borrowedDate = QDate(2024, 3, 1);
        loan.dueDate = QDate(2024, 3, 25);
        loan.lenderName = kLender;
        awaitUi(container().read(personalDaoProvider)->createBorrowing(loan));
        NewPersonalItem day;
        day.kind = PersonalKind::event;
        day.title = kEvent;
        // Repeats yearly, so the 1980 date comes round on 22 March 2024, between the bill on the
        // 20th and the loan on the 25th.
        day.date = QDate(1980, 3, 22);
        day.repeatYearly = true;
        awaitUi(container().read(personalDaoProvider)->createItem(day));
        awaitUi(container().read(reminderRepositoryProvider)->saveTemplate({kTemplate}));
        // The save goes straight to the repository, so the provider is told to load again and show
        // the new text.
        container().invalidate(messageTemplateProvider);
    }
    bool shows(const Holder& holder, const QString& text) { return holder.texts(container()).contains(text); }
};

// Shop one's owner signs out (from the lock screen too) and shop two is
// registered in the same running app: no holder keeps shop one's rows.
TEST_F(SessionHolders, everyHolderFollowsTheSession) {
    fillShopOne();
    for (const Holder& holder : holders()) {
        SCOPED_TRACE(holder.name);
        // Each holder must first be seen with shop one's text; otherwise its absence later would
        // prove nothing.
        EXPECT_TRUE(spinUntil([&] { return shows(holder, holder.ownText); }));
    }

    // The session passes through signed out before shop two starts, while the container and the
    // database stay the same.
    m_auth->setValue(std::nullopt);
    m_auth->setValue(ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    for (const Holder& holder : holders()) {
        SCOPED_TRACE(holder.name);
        // Polled, because the holders follow the session through the event loop. An empty list
        // passes as well, since shop two has no rows of its own.
        EXPECT_TRUE(spinUntil([&] { return !shows(holder, holder.ownText); }))
            << holder.texts(container()).join(u',').toStdString();
    }
    // Shop two has saved no template, so the repository itself must answer with the built-in one.
    EXPECT_EQ(awaitUi(container().read(reminderRepositoryProvider)->loadTemplate()), MessageTemplate::builtIn());

    // Shop two's backup: not a byte of shop one's texts, not even in free pages.
    const QString folder = PrivateTempFolder::path();
    const QByteArray file = awaitUi(BackupService().exportArchive(QStringLiteral("1.4.1+8"), *m_db,
                                                                  QStringLiteral("secret-42"), QStringLiteral("shop-2"),
                                                                  folder));
    QByteArray database;
    for (const auto& entry : backup::readEncryptedArchive(file, {QByteArrayLiteral("secret-42")})) {
        // Only the database entry is searched; other entries of the archive are passed over.
        if (entry.name == QLatin1String(BackupService::kDatabaseEntry)) database = entry.data;
    }
    // Without this check a missing entry would pass the search below, as empty data contains none
    // of the texts.
    ASSERT_FALSE(database.isEmpty());
    // The template is searched by its fixed part, without the placeholder.
    for (const QString& text : {kBill, kLender, kEvent, QStringLiteral("Template-ShopOne")}) {
        EXPECT_FALSE(database.contains(text.toUtf8())) << text.toStdString();
    }
}

}  // namespace
}  // namespace borvik::testing
