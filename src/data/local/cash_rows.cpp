#include "data/local/cash_rows.h"

#include "core/utils/app_date.h"

namespace borvik {

namespace {

QDateTime instantAt(const RowView& row, const char* column) {
    return instantFromSeconds(row.integer(column));
}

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
    entry.rateToUzs = row.optInteger("rate_to_uzs");
    entry.occurredAt = instantAt(row, "occurred_at");
    entry.counterparty = row.optText("counterparty");
    entry.customerId = row.optText("customer_id");
    entry.orderId = row.optText("order_id");
    entry.note = row.optText("note");
    entry.createdAt = instantAt(row, "created_at");
    entry.updatedAt = instantAt(row, "updated_at");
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

ScheduledPayment CashRows::scheduledFrom(const RowView& row) {
    ScheduledPayment payment;
    payment.dueTime = row.optText("due_time");
    payment.remindHoursBefore = parseDayList(row.text("remind_hours_before"));
    payment.id = row.text("id");
    payment.shopId = row.text("shop_id");
    payment.title = row.text("title");
    payment.amount = row.integer("amount");
    payment.currency = parseCurrency(row.text("currency"));
    payment.categoryId = row.optText("category_id");
    payment.accountId = row.optText("account_id");
    payment.dueDate = parseDay(row.text("due_date"));
    payment.repeatRule = parseRepeatRule(row.text("repeat_rule"));
    payment.remindDaysBefore = parseDayList(row.text("remind_days_before"));
    payment.paidEntryId = row.optText("paid_entry_id");
    payment.note = row.optText("note");
    payment.createdAt = instantAt(row, "created_at");
    payment.updatedAt = instantAt(row, "updated_at");
    return payment;
}

}  // namespace borvik
