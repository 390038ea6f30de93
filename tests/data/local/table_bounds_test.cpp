/*
 * Checks the rules that table objects apply to a companion before it is written, without opening a
 * database. Two helpers build a companion with a single member set and validate it as an update,
 * so a case shows how one column reacts on its own. The first test runs a list of such cases
 * around the length limits, and the second validates inserts, where missing required columns count
 * as failures. Expected results are complete failure lists, so an extra or reordered failure
 * breaks a test as much as a missing one.
 */
#include "data/local/tables.h"

#include <gtest/gtest.h>

#include <functional>

namespace borvik {
namespace {

using Kind = ValidationFailure::Kind;

/// Validates an update that sets one text member to a text of the given length.
template <class TableT, class C>
std::vector<ValidationFailure> updateSetting(const TableT& table, Value<QString> C::*member, int length) {
    // Members left untouched are absent, and passing false for inserting keeps absent required
    // columns from being reported. The result therefore concerns only the member set here.
    C companion;
    companion.*member = QString(length, QLatin1Char('x'));
    return table.validateIntegrity(companion, false);
}

// Sets a member to a present null, which is not the same as leaving it absent. A nullable column
// accepts it, as the cleared bill time shows, while remindDaysBefore answers NotNullable.
template <class TableT, class C>
std::vector<ValidationFailure> updateSettingNull(const TableT& table, Value<QString> C::*member) {
    C companion;
    companion.*member = std::nullopt;
    return table.validateIntegrity(companion, false);
}

// A bound is the largest length still accepted: a debt kind of 10 characters gives no failure, and
// one of 11 gives AtMost with 10. The failure carries the limit, not the length that was found,
// and names the companion's member rather than the SQL column, hence debtDate and tableName_.
TEST(TableBounds, eachBoundedColumnRefusesOneCharacterTooMany) {
    const AllTables& t = tables();
    // The std::function hides which table and companion a case uses, so cases over different types
    // fit in one vector. Validation runs only when the loop calls it, inside that case's trace.
    struct Case {
        const char* name;
        std::function<std::vector<ValidationFailure>()> validate;
        std::vector<ValidationFailure> expected;
    };
    // Length is the only thing checked for these texts: a debt day of 3 characters passes although
    // it is no full day, and empty reminder days pass too. An id also has a lower bound, so a
    // message id of 35 fails with AtLeast and 36. The lambdas capture t by reference, so they must
    // not outlive this test body. When a column's limit changes, its case here has to change with
    // it, both the length tried and the number expected.
    const std::vector<Case> cases = {
        {"debt kind 10", [&] { return updateSetting(t.debts, &DebtsCompanion::kind, 10); }, {}},
        {"debt kind 11", [&] { return updateSetting(t.debts, &DebtsCompanion::kind, 11); }, {{"kind", Kind::AtMost, 10}}},
        {"debt status 21", [&] { return updateSetting(t.debts, &DebtsCompanion::status, 21); },
         {{"status", Kind::AtMost, 20}}},
        {"debt day 11", [&] { return updateSetting(t.debts, &DebtsCompanion::debtDate, 11); },
         {{"debtDate", Kind::AtMost, 10}}},
        {"debt day shorter than a day key", [&] { return updateSetting(t.debts, &DebtsCompanion::debtDate, 3); }, {}},
        {"goods line name 201", [&] { return updateSetting(t.debtItems, &DebtItemsCompanion::name, 201); },
         {{"name", Kind::AtMost, 200}}},
        {"goods unit 21", [&] { return updateSetting(t.debtItems, &DebtItemsCompanion::unit, 21); },
         {{"unit", Kind::AtMost, 20}}},
        {"instalment day 11", [&] { return updateSetting(t.debtInstallments, &DebtInstallmentsCompanion::dueDate, 11); },
         {{"dueDate", Kind::AtMost, 10}}},
        {"payment day 11", [&] { return updateSetting(t.payments, &PaymentsCompanion::paymentDate, 11); },
         {{"paymentDate", Kind::AtMost, 10}}},
        {"payment method 21", [&] { return updateSetting(t.payments, &PaymentsCompanion::method, 21); },
         {{"method", Kind::AtMost, 20}}},
        {"audit entity type 51", [&] { return updateSetting(t.auditLogs, &AuditLogsCompanion::entityType, 51); },
         {{"entityType", Kind::AtMost, 50}}},
        {"audit action 21", [&] { return updateSetting(t.auditLogs, &AuditLogsCompanion::action, 21); },
         {{"action", Kind::AtMost, 20}}},
        {"wallet name 100", [&] { return updateSetting(t.cashAccounts, &CashAccountsCompanion::name, 100); }, {}},
        {"wallet name 101", [&] { return updateSetting(t.cashAccounts, &CashAccountsCompanion::name, 101); },
         {{"name", Kind::AtMost, 100}}},
        {"wallet currency 4", [&] { return updateSetting(t.cashAccounts, &CashAccountsCompanion::currency, 4); },
         {{"currency", Kind::AtMost, 3}}},
        {"wallet kind 11", [&] { return updateSetting(t.cashAccounts, &CashAccountsCompanion::kind, 11); },
         {{"kind", Kind::AtMost, 10}}},
        {"category direction 4", [&] { return updateSetting(t.cashCategories, &CashCategoriesCompanion::direction, 4); },
         {{"direction", Kind::AtMost, 3}}},
        {"category icon 51", [&] { return updateSetting(t.cashCategories, &CashCategoriesCompanion::icon, 51); },
         {{"icon", Kind::AtMost, 50}}},
        {"order status 11", [&] { return updateSetting(t.cashOrders, &CashOrdersCompanion::status, 11); },
         {{"status", Kind::AtMost, 10}}},
        {"order start day 11", [&] { return updateSetting(t.cashOrders, &CashOrdersCompanion::startedAt, 11); },
         {{"startedAt", Kind::AtMost, 10}}},
        {"order counterparty 201",
         [&] { return updateSetting(t.cashOrders, &CashOrdersCompanion::counterparty, 201); },
         {{"counterparty", Kind::AtMost, 200}}},
        {"entry direction 4", [&] { return updateSetting(t.cashEntries, &CashEntriesCompanion::direction, 4); },
         {{"direction", Kind::AtMost, 3}}},
        {"bill title 200", [&] { return updateSetting(t.cashScheduled, &CashScheduledCompanion::title, 200); }, {}},
        {"bill title 201", [&] { return updateSetting(t.cashScheduled, &CashScheduledCompanion::title, 201); },
         {{"title", Kind::AtMost, 200}}},
        {"bill time 6", [&] { return updateSetting(t.cashScheduled, &CashScheduledCompanion::dueTime, 6); },
         {{"dueTime", Kind::AtMost, 5}}},
        {"bill reminder days 51",
         [&] { return updateSetting(t.cashScheduled, &CashScheduledCompanion::remindDaysBefore, 51); },
         {{"remindDaysBefore", Kind::AtMost, 50}}},
        {"bill reminder days empty",
         [&] { return updateSetting(t.cashScheduled, &CashScheduledCompanion::remindDaysBefore, 0); }, {}},
        {"bill reminder days null",
         [&] { return updateSettingNull(t.cashScheduled, &CashScheduledCompanion::remindDaysBefore); },
         {{"remindDaysBefore", Kind::NotNullable}}},
        {"bill reminder hours 51",
         [&] { return updateSetting(t.cashScheduled, &CashScheduledCompanion::remindHoursBefore, 51); },
         {{"remindHoursBefore", Kind::AtMost, 50}}},
        {"bill time cleared", [&] { return updateSettingNull(t.cashScheduled, &CashScheduledCompanion::dueTime); }, {}},
        {"lender phone 21", [&] { return updateSetting(t.borrowings, &BorrowingsCompanion::lenderPhone, 21); },
         {{"lenderPhone", Kind::AtMost, 20}}},
        {"repayment day 11",
         [&] { return updateSetting(t.borrowingRepayments, &BorrowingRepaymentsCompanion::paidDate, 11); },
         {{"paidDate", Kind::AtMost, 10}}},
        {"personal kind 21", [&] { return updateSetting(t.personalItems, &PersonalItemsCompanion::kind, 21); },
         {{"kind", Kind::AtMost, 20}}},
        {"personal status 21", [&] { return updateSetting(t.personalItems, &PersonalItemsCompanion::status, 21); },
         {{"status", Kind::AtMost, 20}}},
        {"personal subtitle 201",
         [&] { return updateSetting(t.personalItems, &PersonalItemsCompanion::subtitle, 201); },
         {{"subtitle", Kind::AtMost, 200}}},
        {"message channel 20", [&] { return updateSetting(t.messageLogs, &MessageLogsCompanion::channel, 20); }, {}},
        {"message channel 21", [&] { return updateSetting(t.messageLogs, &MessageLogsCompanion::channel, 21); },
         {{"channel", Kind::AtMost, 20}}},
        {"message id 35", [&] { return updateSetting(t.messageLogs, &MessageLogsCompanion::id, 35); },
         {{"id", Kind::AtLeast, 36}}},
        {"outbox table name 51", [&] { return updateSetting(t.syncQueue, &SyncQueueCompanion::tableName_, 51); },
         {{"tableName_", Kind::AtMost, 50}}},
        {"outbox op 11", [&] { return updateSetting(t.syncQueue, &SyncQueueCompanion::op, 11); },
         {{"op", Kind::AtMost, 10}}},
        {"shop address 501", [&] { return updateSetting(t.shops, &ShopsCompanion::address, 501); },
         {{"address", Kind::AtMost, 500}}},
        {"user role 21", [&] { return updateSetting(t.users, &UsersCompanion::role, 21); }, {{"role", Kind::AtMost, 20}}},
    };
    for (const Case& test : cases) {
        // Adds the case name to a failure message; without it a mismatch would show two lists but
        // not which column they belong to.
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.validate(), test.expected);
    }
}

// Inserting mode reports each required column that is absent, using the member's name and the kind
// Required, which carries no limit. Columns that are nullable or have a default may stay out.
TEST(TableBounds, insertsWithoutARequiredColumnNameEachMissingField) {
    const AllTables& t = tables();
    CashEntriesCompanion entry;
    // Ids must be exactly 36 characters; a shorter one would add its own AtLeast failure and spoil
    // the expected list.
    entry.id = QString(36, 'e');
    entry.shopId = "s";
    entry.createdAt = QDateTime::currentDateTimeUtc();
    entry.updatedAt = QDateTime::currentDateTimeUtc();
    entry.accountId = "a";
    entry.direction = "in";
    // The entry sets everything required except amount and occurredAt. Both are reported in one
    // call, so validation does not stop at the first failure.
    EXPECT_EQ(t.cashEntries.validateIntegrity(entry, true),
              (std::vector<ValidationFailure>{{"amount", Kind::Required}, {"occurredAt", Kind::Required}}));

    // The insert form takes the required values as arguments, which gives a companion that is
    // complete before one member is taken back.
    PaymentAllocationsCompanion allocation = PaymentAllocationsCompanion::insert(
        QString(36, 'a'), "s", QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(), "p", "d", 5);
    // Absent, unlike null, means no value was given at all, so the failure is Required rather than
    // NotNullable.
    allocation.debtId = Value<QString>::absent();
    EXPECT_EQ(t.paymentAllocations.validateIntegrity(allocation, true),
              (std::vector<ValidationFailure>{{"debtId", Kind::Required}}));

    // The outbox key is assigned by SQLite: never required.
    SyncQueueCompanion queued = SyncQueueCompanion::insert("debts", "insert", "e", "{}", QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(t.syncQueue.validateIntegrity(queued, true).empty());
}

} // namespace
} // namespace borvik
