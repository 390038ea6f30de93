/*
 * Describes the tables of the local SQLite store as column lists, and turns each list into types
 * by passing it to BORVIK_DEFINE_TABLE along with a table, row and companion name, the SQL name
 * and the key column. A list is a macro that applies whatever macro X it is given to its columns
 * in turn, so one list can feed several expansions that stay in step. Seventeen lists open with
 * the shared synced columns; message_logs, sync_queue and sync_meta spell out their own. AllTables
 * gathers one object of each table type, and tables() hands out the shared instance.
 */
#pragma once

// The 20 tables of the store. Each list gives its columns in column order:
// X(field, sql name, kind, nullable, min length, max length, SQL default).
// A whole-number column's kind says what it holds (column_decl in
// table_layer.h): Money, Balance, Quantity, Whole or Bookkeeping. That is
// where the app's checks and the service's bounds learn it.
// Lengths count UTF-16 code units; -1 means no bound. A column is required on
// insert exactly when it is NOT NULL, has no default and is not assigned by
// SQLite. Every insert form takes the required columns in column order.

#include "data/local/table_layer.h"

#include <vector>

namespace borvik {

// Being inline, the constant is one definition shared by all source files that include this
// header, so the number is changed here alone.
inline constexpr int kSchemaVersion = 9;

// id, shop_id, created_at, updated_at, deleted_at, version, is_synced.
#define BORVIK_SYNCED_COLUMNS(X)                            \
    X(id, "id", Text, false, 36, 36, nullptr)               \
    X(shopId, "shop_id", Text, false, -1, -1, nullptr)      \
    X(createdAt, "created_at", Instant, false, -1, -1, nullptr) \
    X(updatedAt, "updated_at", Instant, false, -1, -1, nullptr) \
    X(deletedAt, "deleted_at", Instant, true, -1, -1, nullptr)  \
    X(version, "version", Bookkeeping, false, -1, -1, "1")      \
    X(isSynced, "is_synced", Boolean, false, -1, -1, "0")

// insert(id, shopId, createdAt, updatedAt, name). The seven shared columns come first, which makes
// name the eighth. Defaults are SQL text, so a string default carries its own single quotes inside
// the C++ quotes ("'UZS'"), while a number does not ("0"). Every line but the last needs its
// trailing backslash, and a // comment inside a list would swallow the lines after it, because
// lines are joined before comments are removed.
#define BORVIK_SHOPS_COLUMNS(X)                              \
    BORVIK_SYNCED_COLUMNS(X)                                 \
    X(name, "name", Text, false, -1, 200, nullptr)           \
    X(phone, "phone", Text, true, -1, 20, nullptr)           \
    X(address, "address", Text, true, -1, 500, nullptr)      \
    X(currency, "currency", Text, false, -1, 3, "'UZS'")     \
    X(settings, "settings", Text, false, -1, -1, "'{}'")

// insert(id, shopId, createdAt, updatedAt, phone, fullName, role). Phone is required here, whereas
// shops and customers let it be null. Role has no default, so the caller has to choose one.
#define BORVIK_USERS_COLUMNS(X)                              \
    BORVIK_SYNCED_COLUMNS(X)                                 \
    X(phone, "phone", Text, false, -1, 20, nullptr)          \
    X(fullName, "full_name", Text, false, -1, 200, nullptr)  \
    X(role, "role", Text, false, -1, 20, nullptr)            \
    X(isActive, "is_active", Boolean, false, -1, -1, "1")

// insert(id, shopId, createdAt, updatedAt, fullName)
#define BORVIK_CUSTOMERS_COLUMNS(X)                          \
    BORVIK_SYNCED_COLUMNS(X)                                 \
    X(fullName, "full_name", Text, false, -1, 200, nullptr)  \
    X(phone, "phone", Text, true, -1, 20, nullptr)           \
    X(address, "address", Text, true, -1, 500, nullptr)      \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)             \
    X(tags, "tags", Text, false, -1, bounds::kMaxTagsLength, "'[]'")             \
    X(isArchived, "is_archived", Boolean, false, -1, -1, "0") \
    X(creditLimit, "credit_limit", Money, true, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, customerId, amount, remaining, debtDate)
#define BORVIK_DEBTS_COLUMNS(X)                                \
    BORVIK_SYNCED_COLUMNS(X)                                   \
    X(customerId, "customer_id", Text, false, -1, -1, nullptr) \
    X(kind, "kind", Text, false, -1, 10, "'qarz'")             \
    X(number, "number", Bookkeeping, true, -1, -1, nullptr)        \
    X(amount, "amount", Money, false, -1, -1, nullptr)       \
    X(remaining, "remaining", Bookkeeping, false, -1, -1, nullptr) \
    X(description, "description", Text, true, -1, bounds::kMaxNoteLength, nullptr) \
    X(debtDate, "debt_date", Text, false, -1, 10, nullptr)     \
    X(dueDate, "due_date", Text, true, -1, 10, nullptr)        \
    X(status, "status", Text, false, -1, 20, "'open'")         \
    X(createdBy, "created_by", Text, true, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, debtId, name, qtyMilli, price, total)
#define BORVIK_DEBT_ITEMS_COLUMNS(X)                           \
    BORVIK_SYNCED_COLUMNS(X)                                   \
    X(debtId, "debt_id", Text, false, -1, -1, nullptr)         \
    X(name, "name", Text, false, -1, 200, nullptr)             \
    X(qtyMilli, "qty_milli", Quantity, false, -1, -1, nullptr)  \
    X(unit, "unit", Text, true, -1, 20, nullptr)               \
    X(price, "price", Money, false, -1, -1, nullptr)         \
    X(total, "total", Money, false, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, debtId, dueDate, amount)
#define BORVIK_DEBT_INSTALLMENTS_COLUMNS(X)                    \
    BORVIK_SYNCED_COLUMNS(X)                                   \
    X(debtId, "debt_id", Text, false, -1, -1, nullptr)         \
    X(dueDate, "due_date", Text, false, -1, 10, nullptr)       \
    X(amount, "amount", Money, false, -1, -1, nullptr)       \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)

// insert(id, shopId, createdAt, updatedAt, customerId, amount, paymentDate)
#define BORVIK_PAYMENTS_COLUMNS(X)                                 \
    BORVIK_SYNCED_COLUMNS(X)                                       \
    X(customerId, "customer_id", Text, false, -1, -1, nullptr)     \
    X(amount, "amount", Money, false, -1, -1, nullptr)           \
    X(paymentDate, "payment_date", Text, false, -1, 10, nullptr)   \
    X(method, "method", Text, false, -1, 20, "'cash'")             \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)                   \
    X(createdBy, "created_by", Text, true, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, paymentId, debtId, amount)
#define BORVIK_PAYMENT_ALLOCATIONS_COLUMNS(X)                  \
    BORVIK_SYNCED_COLUMNS(X)                                   \
    X(paymentId, "payment_id", Text, false, -1, -1, nullptr)   \
    X(debtId, "debt_id", Text, false, -1, -1, nullptr)         \
    X(amount, "amount", Money, false, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, entityType, entityId, action)
#define BORVIK_AUDIT_LOGS_COLUMNS(X)                               \
    BORVIK_SYNCED_COLUMNS(X)                                       \
    X(userId, "user_id", Text, true, -1, -1, nullptr)              \
    X(entityType, "entity_type", Text, false, -1, 50, nullptr)     \
    X(entityId, "entity_id", Text, false, -1, -1, nullptr)         \
    X(action, "action", Text, false, -1, 20, nullptr)              \
    X(oldData, "old_data", Text, true, -1, -1, nullptr)            \
    X(newData, "new_data", Text, true, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, name)
#define BORVIK_CASH_ACCOUNTS_COLUMNS(X)                            \
    BORVIK_SYNCED_COLUMNS(X)                                       \
    X(name, "name", Text, false, -1, 100, nullptr)                 \
    X(kind, "kind", Text, false, -1, 10, "'cash'")                 \
    X(currency, "currency", Text, false, -1, 3, "'UZS'")           \
    X(isArchived, "is_archived", Boolean, false, -1, -1, "0")      \
    X(sortOrder, "sort_order", Whole, false, -1, -1, "0")

// insert(id, shopId, createdAt, updatedAt, name, direction)
#define BORVIK_CASH_CATEGORIES_COLUMNS(X)                          \
    BORVIK_SYNCED_COLUMNS(X)                                       \
    X(name, "name", Text, false, -1, 100, nullptr)                 \
    X(direction, "direction", Text, false, -1, 3, nullptr)         \
    X(icon, "icon", Text, true, -1, 50, nullptr)                   \
    X(isArchived, "is_archived", Boolean, false, -1, -1, "0")      \
    X(sortOrder, "sort_order", Whole, false, -1, -1, "0")

// insert(id, shopId, createdAt, updatedAt, title, startedAt)
#define BORVIK_CASH_ORDERS_COLUMNS(X)                                  \
    BORVIK_SYNCED_COLUMNS(X)                                           \
    X(title, "title", Text, false, -1, 200, nullptr)                   \
    X(counterparty, "counterparty", Text, true, -1, 200, nullptr)      \
    X(customerId, "customer_id", Text, true, -1, -1, nullptr)          \
    X(agreedAmount, "agreed_amount", Money, false, -1, -1, "0")      \
    X(currency, "currency", Text, false, -1, 3, "'UZS'")               \
    X(status, "status", Text, false, -1, 10, "'open'")                 \
    X(startedAt, "started_at", Text, false, -1, 10, nullptr)           \
    X(dueDate, "due_date", Text, true, -1, 10, nullptr)                \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)

// insert(id, shopId, createdAt, updatedAt, accountId, direction, amount, occurredAt)
#define BORVIK_CASH_ENTRIES_COLUMNS(X)                                 \
    BORVIK_SYNCED_COLUMNS(X)                                           \
    X(accountId, "account_id", Text, false, -1, -1, nullptr)           \
    X(categoryId, "category_id", Text, true, -1, -1, nullptr)          \
    X(direction, "direction", Text, false, -1, 3, nullptr)             \
    X(amount, "amount", Money, false, -1, -1, nullptr)               \
    X(rateToUzs, "rate_to_uzs", Money, true, -1, -1, nullptr)        \
    X(occurredAt, "occurred_at", Instant, false, -1, -1, nullptr)      \
    X(counterparty, "counterparty", Text, true, -1, 200, nullptr)      \
    X(customerId, "customer_id", Text, true, -1, -1, nullptr)          \
    X(orderId, "order_id", Text, true, -1, -1, nullptr)                \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)                       \
    X(createdBy, "created_by", Text, true, -1, -1, nullptr)            \
    X(counted, "counted", Balance, true, -1, -1, nullptr)              \
    X(countedFrom, "counted_from", Balance, true, -1, -1, nullptr)     \
    X(countedBasis, "counted_basis", Text, true, -1, 64, nullptr)      \
    X(billId, "bill_id", Text, true, -1, -1, nullptr)                  \
    X(uzsValue, "uzs_value", Money, true, -1, -1, nullptr)           \
    X(countedIds, "counted_ids", Text, true, -1, -1, nullptr)          \
    X(countedUzs, "counted_uzs", Balance, true, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, title, amount, dueDate)
#define BORVIK_CASH_SCHEDULED_COLUMNS(X)                                       \
    BORVIK_SYNCED_COLUMNS(X)                                                   \
    X(title, "title", Text, false, -1, 200, nullptr)                           \
    X(amount, "amount", Money, false, -1, -1, nullptr)                       \
    X(currency, "currency", Text, false, -1, 3, "'UZS'")                       \
    X(categoryId, "category_id", Text, true, -1, -1, nullptr)                  \
    X(accountId, "account_id", Text, true, -1, -1, nullptr)                    \
    X(dueDate, "due_date", Text, false, -1, 10, nullptr)                       \
    X(repeatRule, "repeat_rule", Text, false, -1, 10, "'none'")                \
    X(remindDaysBefore, "remind_days_before", Text, false, -1, 50, "'2,1'")    \
    X(dueTime, "due_time", Text, true, -1, 5, nullptr)                         \
    X(remindHoursBefore, "remind_hours_before", Text, false, -1, 50, "''")     \
    X(paidEntryId, "paid_entry_id", Text, true, -1, -1, nullptr)               \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)           \
    X(anchorDay, "anchor_day", Whole, true, -1, -1, nullptr)                 \
    X(sourceId, "source_id", Text, true, -1, -1, nullptr)

// insert(id, shopId, createdAt, updatedAt, lenderName, amount, borrowedDate)
#define BORVIK_BORROWINGS_COLUMNS(X)                                   \
    BORVIK_SYNCED_COLUMNS(X)                                           \
    X(lenderName, "lender_name", Text, false, -1, 200, nullptr)        \
    X(lenderPhone, "lender_phone", Text, true, -1, 20, nullptr)        \
    X(amount, "amount", Money, false, -1, -1, nullptr)               \
    X(currency, "currency", Text, false, -1, 3, "'UZS'")               \
    X(borrowedDate, "borrowed_date", Text, false, -1, 10, nullptr)     \
    X(dueDate, "due_date", Text, true, -1, 10, nullptr)                \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)

// insert(id, shopId, createdAt, updatedAt, borrowingId, amount, paidDate)
#define BORVIK_BORROWING_REPAYMENTS_COLUMNS(X)                         \
    BORVIK_SYNCED_COLUMNS(X)                                           \
    X(borrowingId, "borrowing_id", Text, false, -1, -1, nullptr)       \
    X(amount, "amount", Money, false, -1, -1, nullptr)               \
    X(paidDate, "paid_date", Text, false, -1, 10, nullptr)             \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)

// insert(id, shopId, createdAt, updatedAt, kind, title)
#define BORVIK_PERSONAL_ITEMS_COLUMNS(X)                               \
    BORVIK_SYNCED_COLUMNS(X)                                           \
    X(kind, "kind", Text, false, -1, 20, nullptr)                      \
    X(title, "title", Text, false, -1, 200, nullptr)                   \
    X(subtitle, "subtitle", Text, true, -1, 200, nullptr)              \
    X(status, "status", Text, false, -1, 20, "''")                     \
    X(itemDate, "item_date", Text, true, -1, 10, nullptr)              \
    X(repeatYearly, "repeat_yearly", Boolean, false, -1, -1, "0")      \
    X(amount, "amount", Money, true, -1, -1, nullptr)                \
    X(note, "note", Text, true, -1, bounds::kMaxNoteLength, nullptr)

// insert(id, shopId, customerId, channel, body, sentAt)
#define BORVIK_MESSAGE_LOGS_COLUMNS(X)                                 \
    X(id, "id", Text, false, 36, 36, nullptr)                          \
    X(shopId, "shop_id", Text, false, -1, -1, nullptr)                 \
    X(customerId, "customer_id", Text, false, -1, -1, nullptr)         \
    X(debtId, "debt_id", Text, true, -1, -1, nullptr)                  \
    X(channel, "channel", Text, false, -1, 20, nullptr)                \
    X(body, "body", Text, false, -1, -1, nullptr)                      \
    X(sentAt, "sent_at", Instant, false, -1, -1, nullptr)              \
    X(createdBy, "created_by", Text, true, -1, -1, nullptr)

// insert(tableName_, op, entityId, payload, createdAt); id is assigned by SQLite.
#define BORVIK_SYNC_QUEUE_COLUMNS(X)                                   \
    X(id, "id", Bookkeeping, false, -1, -1, nullptr)                       \
    X(tableName_, "table_name", Text, false, -1, 50, nullptr)          \
    X(op, "op", Text, false, -1, 10, nullptr)                          \
    X(entityId, "entity_id", Text, false, -1, -1, nullptr)             \
    X(payload, "payload", Text, false, -1, -1, nullptr)                \
    X(createdAt, "created_at", Instant, false, -1, -1, nullptr)        \
    X(attempts, "attempts", Bookkeeping, false, -1, -1, "0")               \
    X(lastError, "last_error", Text, true, -1, -1, nullptr)            \
    X(baseVersion, "base_version", Bookkeeping, true, -1, -1, nullptr)     \
    X(changeId, "change_id", Text, true, -1, -1, nullptr)              \
    X(earlierChangeIds, "earlier_change_ids", Text, true, -1, -1, nullptr) \
    X(heldRow, "held_row", Text, true, -1, -1, nullptr)                \
    X(baseRow, "base_row", Text, true, -1, -1, nullptr)

// insert(key, updatedAt)
#define BORVIK_SYNC_META_COLUMNS(X)                                    \
    X(key, "key", Text, false, -1, 50, nullptr)                        \
    X(value, "value", Text, true, -1, -1, nullptr)                     \
    X(updatedAt, "updated_at", Instant, false, -1, -1, nullptr)

// clang-format off
BORVIK_DEFINE_TABLE(ShopsTable, ShopRow, ShopsCompanion, "shops", BORVIK_SHOPS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(UsersTable, UserRow, UsersCompanion, "users", BORVIK_USERS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(CustomersTable, CustomerRow, CustomersCompanion, "customers", BORVIK_CUSTOMERS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(DebtsTable, DebtRow, DebtsCompanion, "debts", BORVIK_DEBTS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(DebtItemsTable, DebtItemRow, DebtItemsCompanion, "debt_items", BORVIK_DEBT_ITEMS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(DebtInstallmentsTable, DebtInstallmentRow, DebtInstallmentsCompanion, "debt_installments", BORVIK_DEBT_INSTALLMENTS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(PaymentsTable, PaymentRow, PaymentsCompanion, "payments", BORVIK_PAYMENTS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(PaymentAllocationsTable, PaymentAllocationRow, PaymentAllocationsCompanion, "payment_allocations", BORVIK_PAYMENT_ALLOCATIONS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(AuditLogsTable, AuditLogRow, AuditLogsCompanion, "audit_logs", BORVIK_AUDIT_LOGS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(CashAccountsTable, CashAccountRow, CashAccountsCompanion, "cash_accounts", BORVIK_CASH_ACCOUNTS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(CashCategoriesTable, CashCategoryRow, CashCategoriesCompanion, "cash_categories", BORVIK_CASH_CATEGORIES_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(CashOrdersTable, CashOrderRow, CashOrdersCompanion, "cash_orders", BORVIK_CASH_ORDERS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(CashEntriesTable, CashEntryRow, CashEntriesCompanion, "cash_entries", BORVIK_CASH_ENTRIES_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(CashScheduledTable, CashScheduledRow, CashScheduledCompanion, "cash_scheduled", BORVIK_CASH_SCHEDULED_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(BorrowingsTable, BorrowingRow, BorrowingsCompanion, "borrowings", BORVIK_BORROWINGS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(BorrowingRepaymentsTable, BorrowingRepaymentRow, BorrowingRepaymentsCompanion, "borrowing_repayments", BORVIK_BORROWING_REPAYMENTS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(PersonalItemsTable, PersonalItemRow, PersonalItemsCompanion, "personal_items", BORVIK_PERSONAL_ITEMS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(MessageLogsTable, MessageLogRow, MessageLogsCompanion, "message_logs", BORVIK_MESSAGE_LOGS_COLUMNS, "id", false, true)
BORVIK_DEFINE_TABLE(SyncQueueTable, SyncQueueRow, SyncQueueCompanion, "sync_queue", BORVIK_SYNC_QUEUE_COLUMNS, "id", true, false)
BORVIK_DEFINE_TABLE(SyncMetaTable, SyncMetaRow, SyncMetaCompanion, "sync_meta", BORVIK_SYNC_META_COLUMNS, "key", false, true)
// clang-format on

/// One description of each table, made once per process (they hold no state).
struct AllTables {
    // Its list starts with the shared columns like the others, so inserting a shop takes a shopId
    // as well as an id. Currency and settings fall back to their SQL defaults when left out.
    ShopsTable shops;
    // Beyond the shared columns only is_active has a default, 1, so a user inserted without it
    // counts as active.
    UsersTable users;
    // credit_limit is nullable with no default, so a customer without a limit (null) can be told
    // from one whose limit is 0. Tags work the other way: the column is NOT NULL and starts as
    // '[]', so code reading it gets text and needs no null case.
    CustomersTable customers;
    // amount and remaining are both required, and the list does not derive one from the other:
    // inserting a debt of 500 means passing 500 as the amount and the open part separately. They
    // also differ in kind, Money against Bookkeeping, so they do not share the same checks. Kind
    // and status start as 'qarz' and 'open' when not given.
    DebtsTable debts;
    // total is a stored, required column beside qtyMilli and price, not computed by the table, so
    // code that changes the quantity or price has to write a matching total too. Of the item's own
    // columns only unit may be null.
    DebtItemsTable debtItems;
    // due_date is required here but nullable in debts: a debt may have no due date, while an
    // instalment cannot exist without one. Date columns are text of at most 10 code units, exactly
    // enough for the form YYYY-MM-DD (4 + 1 + 2 + 1 + 2).
    DebtInstallmentsTable debtInstallments;
    // A payment names its customer but no debt. The link to debts goes through
    // payment_allocations, so one payment can be spread over several: a payment of 300 may have
    // one allocation of 200 and another of 100.
    PaymentsTable payments;
    // paymentId, debtId and amount are all required and have no defaults, so an allocation is
    // never half filled. It stands after debts and payments in the creation order, the two tables
    // its ids refer to.
    PaymentAllocationsTable paymentAllocations;
    // old_data and new_data are nullable independently, so an entry can hold just one side of a
    // change, for example no old data for a row that was newly made. The entity type is stored
    // next to the id because the id alone does not tell what it identifies.
    AuditLogsTable auditLogs;
    // sort_order defaults to 0, so accounts inserted without one all tie. A query that orders by
    // it needs a second sort column to give a stable order.
    CashAccountsTable cashAccounts;
    // direction is required and limited to 3 code units, the same limit as in cash_entries, so a
    // four-letter value fits neither table. As with accounts, rows without a sort_order tie at 0.
    CashCategoriesTable cashCategories;
    // agreed_amount is NOT NULL with default 0, so an order saved without a price reads as 0 and
    // cannot be told from one agreed at 0. Despite its ending, started_at is text of up to 10 code
    // units, unlike the Instant occurred_at in cash_entries, so the two cannot be compared
    // directly.
    CashOrdersTable cashOrders;
    // The widest table, with 25 columns: 7 shared and 18 of its own. Of those 18 only accountId,
    // direction, amount and occurredAt are required; the other 14 are nullable and have no
    // default, so readers must handle null in each. There is no currency column, so the currency
    // of amount has to be found through the account. counted, countedFrom and countedUzs are of
    // kind Balance rather than Money and so fall under that kind's checks.
    CashEntriesTable cashEntries;
    // Keeps its own currency because account_id is nullable: an item with no account chosen yet
    // still says what its amount is in. Reminder settings are text, not numbers, so '2,1' has to
    // be split before use. due_time allows 5 code units, enough for HH:MM.
    CashScheduledTable cashScheduled;
    // Unlike debts, this table stores neither a remaining amount nor a status. What is still owed
    // has to be worked out from borrowing_repayments: 1000 borrowed with repayments of 300 and 200
    // leaves 500. The lender is kept as a name and phone, not as a customer id.
    BorrowingsTable borrowings;
    // There is no currency column here, so the amount can only be read in the currency of the
    // borrowings row that borrowingId names.
    BorrowingRepaymentsTable borrowingRepayments;
    // One table serves several kinds of item, told apart by the required kind column. Item date
    // and amount are nullable so that a kind without them can leave them empty, and code that
    // sorts or sums across kinds has to allow for null.
    PersonalItemsTable personalItems;
    // Does not use the shared columns: there is no updated_at, deleted_at, version or is_synced,
    // and its time is in sent_at. Code that loops over all tables must not assume those columns
    // exist.
    MessageLogsTable messageLogs;
    // The id is a number given by SQLite, not 36-character text as in the synced tables, so it is
    // unknown until the row has been inserted. This is the only table defined with true, false as
    // its last two arguments; the others pass false, true. The underscore in tableName_ belongs to
    // the C++ field alone, and the SQL column is table_name.
    SyncQueueTable syncQueue;
    // The only table whose key column is key instead of id, so generic code cannot look rows up by
    // a fixed id column. value is nullable, which makes a stored key with a null value different
    // from a key that has no row.
    SyncMetaTable syncMeta;
    /// The 20 tables in their fixed order (creation and wipe order).
    std::vector<const TableInfo*> all;

    // Fills the list of pointers by hand. A new table needs a column list, a BORVIK_DEFINE_TABLE
    // line, a member above and an entry in that list; leaving out the last still compiles, but
    // code that walks the list would skip the table.
    AllTables();
};

// Returns the same object on each call. It is built on the first call, which C++ makes safe even
// when several threads arrive together, and it lives until the program ends, so callers may keep
// the reference or pointers to its tables.
const AllTables& tables();

} // namespace borvik
