/*
 * Builds the cash entities from the row a query currently stands on, taking columns by name and
 * turning stored text into enums, currencies and days, and stored seconds into moments. Entries,
 * accounts, categories and orders look up their columns again for each row. Scheduled payments
 * instead go through ScheduledColumns, which finds and checks the positions once, so that further
 * rows of the same result are read by position. No state is kept between calls.
 */
#include "data/local/cash_rows.h"

#include "core/utils/app_date.h"

#include <sqlite3.h>

namespace borvik {

namespace {

QDateTime instantAt(const RowView& row, const char* column) {
    return instantFromSeconds(row.integer(column));
}

// Only a missing value gives nullopt; text that is present goes to parseDay whatever it holds.
std::optional<QDate> optionalDay(const RowView& row, const char* column) {
    const std::optional<QString> key = row.optText(column);
    if (!key) return std::nullopt;
    return parseDay(*key);
}

}  // namespace

CashEntry CashRows::entryFrom(const RowView& row) {
    CashEntry entry;
    entry.id = row.text("id");
    entry.shopId = row.text("shop_id");
    entry.accountId = row.text("account_id");
    entry.categoryId = row.optText("category_id");
    entry.direction = parseCashDirection(row.text("direction"));
    entry.amount = row.integer("amount");
    // Kept as stored, since kSomValueSql divides by 100 only after multiplying: in a dollar
    // wallet, amount 250 at rate 1200000 counts as 3000000.
    entry.rateToUzs = row.optInteger("rate_to_uzs");
    entry.occurredAt = instantAt(row, "occurred_at");
    entry.counterparty = row.optText("counterparty");
    entry.customerId = row.optText("customer_id");
    entry.orderId = row.optText("order_id");
    entry.note = row.optText("note");
    entry.createdAt = instantAt(row, "created_at");
    entry.updatedAt = instantAt(row, "updated_at");
    // A list's own query may leave these out.
    if (const int bill = row.indexOf("bill_id"); bill >= 0 && !row.isNull(bill)) entry.billId = row.text(bill);
    // NULL must stay unset and not become 0: kSomValueSql takes a non-NULL figure, zero included,
    // ahead of the amount and the rate.
    if (const int uzs = row.indexOf("uzs_value"); uzs >= 0 && !row.isNull(uzs)) entry.uzsValue = row.integer(uzs);
    // A count of 0 is a real count that fixes the wallet's balance (kFixingCountSql), so it has to
    // stay distinct from NULL.
    if (const int counted = row.indexOf("counted"); counted >= 0 && !row.isNull(counted)) {
        entry.counted = row.integer(counted);
    }
    return entry;
}

CashAccount CashRows::accountFrom(const RowView& row) {
    CashAccount account;
    account.id = row.text("id");
    account.name = row.text("name");
    account.kind = parseAccountKind(row.text("kind"));
    account.currency = parseCurrency(row.text("currency"));
    account.updatedAt = instantAt(row, "updated_at");
    return account;
}

CashCategory CashRows::categoryFrom(const RowView& row) {
    // Filled by position, so the order here must follow the order of CashCategory's fields.
    return CashCategory{row.text("id"), row.text("name"), row.optText("icon")};
}

CashOrder CashRows::orderFrom(const RowView& row) {
    CashOrder order;
    order.id = row.text("id");
    order.shopId = row.text("shop_id");
    order.title = row.text("title");
    order.counterparty = row.optText("counterparty");
    order.customerId = row.optText("customer_id");
    order.agreedAmount = row.integer("agreed_amount");
    order.currency = parseCurrency(row.text("currency"));
    order.status = parseOrderStatus(row.text("status"));
    order.startedAt = parseDay(row.text("started_at"));
    order.dueDate = optionalDay(row, "due_date");
    order.note = row.optText("note");
    order.createdAt = instantAt(row, "created_at");
    order.updatedAt = instantAt(row, "updated_at");
    return order;
}

// Needs only the column names, so one row of a result serves for the rest. Where a join yields two
// columns of one name, such as "id", indexOf takes the first.
CashRows::ScheduledColumns::ScheduledColumns(const RowView& row)
    : dueTime(row.indexOf("due_time")),
      remindHoursBefore(row.indexOf("remind_hours_before")),
      id(row.indexOf("id")),
      shopId(row.indexOf("shop_id")),
      title(row.indexOf("title")),
      amount(row.indexOf("amount")),
      currency(row.indexOf("currency")),
      categoryId(row.indexOf("category_id")),
      accountId(row.indexOf("account_id")),
      dueDate(row.indexOf("due_date")),
      repeatRule(row.indexOf("repeat_rule")),
      remindDaysBefore(row.indexOf("remind_days_before")),
      paidEntryId(row.indexOf("paid_entry_id")),
      note(row.indexOf("note")),
      createdAt(row.indexOf("created_at")),
      updatedAt(row.indexOf("updated_at")),
      anchorDay(row.indexOf("anchor_day")) {
    // Checked here because SQLite leaves reading a column out of range undefined. anchorDay is not
    // in the list, as scheduledFrom copes with its -1.
    for (const int at : {dueTime, remindHoursBefore, id, shopId, title, amount, currency, categoryId, accountId,
                         dueDate, repeatRule, remindDaysBefore, paidEntryId, note, createdAt, updatedAt}) {
        if (at < 0) throw DatabaseError(SQLITE_ERROR, QStringLiteral("The result lacks a column of cash_scheduled"));
    }
}

ScheduledPayment CashRows::scheduledFrom(const RowView& row) { return scheduledFrom(row, ScheduledColumns(row)); }

// The positions must come from the same query as the row: with another column order, fields would
// take each other's values without an error.
ScheduledPayment CashRows::scheduledFrom(const RowView& row, const ScheduledColumns& at) {
    // text() turns NULL into a null QString, so NULL is tested first to keep "no value" apart from
    // empty text.
    const auto optText = [&row](int column) -> std::optional<QString> {
        if (row.isNull(column)) return std::nullopt;
        return row.text(column);
    };
    ScheduledPayment payment;
    payment.dueTime = optText(at.dueTime);
    payment.remindHoursBefore = parseDayList(row.text(at.remindHoursBefore));
    payment.id = row.text(at.id);
    payment.shopId = row.text(at.shopId);
    payment.title = row.text(at.title);
    payment.amount = row.integer(at.amount);
    payment.currency = parseCurrency(row.text(at.currency));
    payment.categoryId = optText(at.categoryId);
    payment.accountId = optText(at.accountId);
    payment.dueDate = parseDay(row.text(at.dueDate));
    payment.repeatRule = parseRepeatRule(row.text(at.repeatRule));
    payment.remindDaysBefore = parseDayList(row.text(at.remindDaysBefore));
    payment.paidEntryId = optText(at.paidEntryId);
    payment.note = optText(at.note);
    // integer() gives 0 for NULL, so a row without this time would read as second 0, not as having
    // none.
    payment.createdAt = instantFromSeconds(row.integer(at.createdAt));
    payment.updatedAt = instantFromSeconds(row.integer(at.updatedAt));
    // A day of the month that is not one reads as none.
    if (at.anchorDay >= 0 && !row.isNull(at.anchorDay)) {
        // Tested in 64 bits before narrowing: 4294967301 cut to a 32-bit int would pass as day 5,
        // but here it leaves anchorDay unset, as 0 and 32 do.
        const qint64 day = row.integer(at.anchorDay);
        if (day >= 1 && day <= 31) payment.anchorDay = int(day);
    }
    return payment;
}

}  // namespace borvik
