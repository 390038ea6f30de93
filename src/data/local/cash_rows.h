#pragma once

#include "data/local/connection.h"
#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "domain/entities/scheduled_payment.h"

namespace borvik {

// Turns rows of the cash tables, and results of custom SQL that carry the
// same column names, into entities (extra columns are ignored).
class CashRows {
public:
    static CashEntry entryFrom(const RowView& row);
    static CashAccount accountFrom(const RowView& row);
    static CashCategory categoryFrom(const RowView& row);
    static CashOrder orderFrom(const RowView& row);
    static ScheduledPayment scheduledFrom(const RowView& row);

    // Where a result's bill columns are, found by name once: a long list of
    // bills reads every further row by position (the name look-ups were a
    // good part of reading 10 000 bills).
    struct ScheduledColumns {
        explicit ScheduledColumns(const RowView& row);
        int dueTime, remindHoursBefore, id, shopId, title, amount, currency, categoryId, accountId, dueDate,
            repeatRule, remindDaysBefore, paidEntryId, note, createdAt, updatedAt;
        int anchorDay;  // -1 when the result lacks it (an older query)
    };
    static ScheduledPayment scheduledFrom(const RowView& row, const ScheduledColumns& at);
};

// The names of the cash tables, as the watches and the outbox take them.
inline const QString kCashEntriesTable = QStringLiteral("cash_entries");
inline const QString kCashAccountsTable = QStringLiteral("cash_accounts");
inline const QString kCashCategoriesTable = QStringLiteral("cash_categories");
inline const QString kCashOrdersTable = QStringLiteral("cash_orders");
inline const QString kCashScheduledTable = QStringLiteral("cash_scheduled");

// The SQL of the so'm value of an entry "e" joined with its wallet "a". A
// wallet is in so'm when its currency reads as so'm (parseCurrency: any text
// but "USD", in any case), the one test of every query and screen.
// An entry that keeps a so'm figure of its own (a so'm bill paid from a
// dollar wallet: the bill's amount, not its rounded dollars at the rate)
// counts at that figure.
inline constexpr const char* kSomValueSql =
    "(CASE WHEN e.uzs_value IS NOT NULL THEN e.uzs_value WHEN UPPER(a.currency) <> 'USD' THEN e.amount "
    "WHEN e.rate_to_uzs >= 100000 THEN e.amount * e.rate_to_uzs / 100 ELSE 0 END)";

// The same test said of wallet "a" alone, so a query can apply it once per
// wallet rather than once per entry. IS, not =: every wallet is one or the
// other.
inline constexpr const char* kDollarWalletSql = "(UPPER(a.currency) IS 'USD')";

// The condition that leaves the balance adjustments of entry "e" out,
// whatever the adjustment category's shop or deletion mark.
inline constexpr const char* kNotAdjustmentSql =
    "(e.category_id IS NULL OR e.category_id NOT IN (SELECT id FROM cash_categories WHERE icon = 'adjust'))";

// The condition that counts a balance adjustment "e" once among the
// adjustments of its wallet made from the same entries (the drawer counted
// on two devices before they met): the latest made of them counts.
inline constexpr const char* kCountedOnceSql =
    "(e.counted_basis IS NULL OR NOT EXISTS (SELECT 1 FROM cash_entries d WHERE d.counted_basis = e.counted_basis "
    "AND d.account_id = e.account_id AND d.deleted_at IS NULL AND (d.occurred_at > e.occurred_at "
    "OR (d.occurred_at = e.occurred_at AND (d.created_at > e.created_at OR (d.created_at = e.created_at "
    "AND d.id > e.id))))))";

// A count that fixes its wallet's balance at its moment, as entry "k": the
// wallet's balance is its latest count plus the entries dated after it
// (kAfterLastCountSql). Adjustments from before counts named what they saw
// have no list and count as plain entries.
inline constexpr const char* kFixingCountSql =
    "(k.counted_ids IS NOT NULL AND k.counted IS NOT NULL AND k.deleted_at IS NULL)";

// The entries of wallet "a" that its balance adds to its latest count: those
// dated after the count (all of them without one). An entry dated before a
// count is inside it, whenever it arrived. Compared on occurred_at alone so
// that the sums still read the wallet's index and never an entry's row.
inline constexpr const char* kAfterLastCountSql =
    "(e.occurred_at > COALESCE((SELECT MAX(k.occurred_at) FROM cash_entries k WHERE k.account_id = a.id "
    "AND k.counted_ids IS NOT NULL AND k.counted IS NOT NULL AND k.deleted_at IS NULL), -9223372036854775807))";

// Whether count "k" names entry "e" among what it saw, in the balance it
// counted or left out of it ("!" and the id).
inline constexpr const char* kCountNamesSql =
    "(instr(' ' || k.counted_ids || ' ', ' ' || e.id || ' ') + instr(' ' || k.counted_ids || ' ', ' !' || e.id || ' ') "
    "> 0)";

// The fixing counts "k" of one wallet, latest first. Two counts of one
// second are told apart by what they saw: the later one names the earlier
// (a count sees the balance the earlier one set), so the one that names
// more counts of its own second stands after them; written-at and the id
// only part counts that saw nothing of each other.
inline constexpr const char* kLatestCountFirstSql =
    "k.occurred_at DESC, (SELECT COUNT(*) FROM cash_entries o WHERE o.account_id = k.account_id "
    "AND o.occurred_at = k.occurred_at AND o.id <> k.id AND o.counted IS NOT NULL "
    "AND instr(' ' || k.counted_ids || ' ', ' ' || o.id || ' ') + instr(' ' || k.counted_ids || ' ', ' !' || o.id || ' ') "
    "> 0) DESC, k.created_at DESC, k.id DESC";

// How far back a count names the entries it saw, in seconds: an entry both
// dated and written more than a week before a count, and not named by it as
// left out, is taken as in the balance the count replaced.
inline constexpr qint64 kCountSeesBackSeconds = 7 * 24 * 3600;

}  // namespace borvik
