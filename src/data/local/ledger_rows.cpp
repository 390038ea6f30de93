/*
 * Builds customers, debts, payments and their parts from database rows. A custom SQL result is
 * first mapped to its table's typed row and then takes the same conversion as a row from the table
 * layer, so a change to a conversion reaches both paths. Stored text for days, statuses, kinds,
 * methods and tags becomes typed values on the way. Nothing here runs a query or keeps state: a
 * debt's items and installments come from the caller.
 */
#include "data/local/ledger_rows.h"

#include "core/utils/app_date.h"
#include "data/local/tables.h"

#include <nlohmann/json.hpp>

namespace borvik {

namespace {

QStringList decodeTags(const std::optional<QString>& text) {
    QStringList tags;
    if (!text || text->isEmpty() || *text == QLatin1String("[]")) return tags;
    // The app writes only JSON arrays here; anything else reads as no tags
    // rather than hiding the customer.
    const nlohmann::json parsed = nlohmann::json::parse(text->toStdString(), nullptr, false);
    // Parsing runs with exceptions off, so malformed text gives a discarded value, which is not an
    // array and ends here too.
    if (!parsed.is_array()) return tags;
    for (const nlohmann::json& element : parsed) {
        // An element that is not a string keeps its JSON text: ["vip", 7] reads as the tags "vip"
        // and "7".
        tags << (element.is_string() ? QString::fromStdString(element.get<std::string>())
                                     : QString::fromStdString(element.dump()));
    }
    return tags;
}

}  // namespace

// Only a NULL column gives no day; text that is present goes to parseDay whatever it holds.
std::optional<QDate> LedgerRows::dayOrNull(const std::optional<QString>& key) {
    if (!key) return std::nullopt;
    return parseDay(*key);
}

// Custom SQL results go through the typed mapping by column name, so the
// two kinds of reads cannot drift apart; extra columns are ignored.
Customer LedgerRows::customerFrom(const RowView& row) {
    return customerFromRow(tables().customers.map(row));
}

// Items and installments stay empty on this path, so a caller that needs them has to load and set
// them itself.
Debt LedgerRows::debtFrom(const RowView& row) {
    return debtFromRow(tables().debts.map(row));
}

DebtItem LedgerRows::debtItemFrom(const RowView& row) {
    return debtItemFromRow(tables().debtItems.map(row));
}

Installment LedgerRows::installmentFrom(const RowView& row) {
    return installmentFromRow(tables().debtInstallments.map(row));
}

Payment LedgerRows::paymentFrom(const RowView& row) {
    return paymentFromRow(tables().payments.map(row));
}

PaymentAllocation LedgerRows::allocationFrom(const RowView& row) {
    return allocationFromRow(tables().paymentAllocations.map(row));
}

Customer LedgerRows::customerFromRow(const CustomerRow& row) {
    // Values are matched to fields by position: swapping two of the same type would still compile
    // and mix up the data.
    return Customer{row.id,         row.shopId,     row.fullName,    row.phone,     row.address,  row.note,
                    decodeTags(row.tags), row.isArchived, row.creditLimit, row.createdAt, row.updatedAt};
}

Debt LedgerRows::debtFromRow(const DebtRow& row, QList<DebtItem> items, QList<Installment> installments) {
    Debt d;
    d.id = row.id;
    d.customerId = row.customerId;
    d.number = row.number;
    d.amount = row.amount;
    d.remaining = row.remaining;
    d.description = row.description;
    d.debtDate = parseDay(row.debtDate);
    // Unlike the debt's own day, the due day may be NULL, hence dayOrNull.
    d.dueDate = dayOrNull(row.dueDate);
    d.status = parseDebtStatus(row.status);
    d.createdAt = row.createdAt;
    d.updatedAt = row.updatedAt;
    d.kind = parseDebtKind(row.kind);
    d.items = std::move(items);
    d.installments = std::move(installments);
    return d;
}

DebtItem LedgerRows::debtItemFromRow(const DebtItemRow& row) {
    return DebtItem{row.name, row.qtyMilli, row.unit, row.price, row.total};
}

Installment LedgerRows::installmentFromRow(const DebtInstallmentRow& row) {
    return Installment{row.id, row.debtId, parseDay(row.dueDate), row.amount};
}

Payment LedgerRows::paymentFromRow(const PaymentRow& row) {
    return Payment{row.id,   row.customerId, row.amount, parseDay(row.paymentDate), parsePaymentMethod(row.method),
                   row.note, row.createdAt,  row.updatedAt};
}

PaymentAllocation LedgerRows::allocationFromRow(const PaymentAllocationRow& row) {
    return PaymentAllocation{row.id, row.debtId, row.amount, row.createdAt};
}

}  // namespace borvik
