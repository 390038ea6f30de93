#pragma once

#include "data/local/connection.h"
#include "data/local/tables.h"
#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "domain/entities/payment.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <optional>

namespace borvik {

// Turns the ledger's rows into entities: typed rows from the table layer, and
// results of custom SQL read by column name (extra columns are ignored).
// Used by the ledger DAO and by every repository that reads rows itself.
class LedgerRows {
public:
    // ---- typed rows
    static Customer customerFromRow(const CustomerRow& row);
    static Debt debtFromRow(const DebtRow& row, QList<DebtItem> items = {}, QList<Installment> installments = {});
    static DebtItem debtItemFromRow(const DebtItemRow& row);
    static Installment installmentFromRow(const DebtInstallmentRow& row);
    static Payment paymentFromRow(const PaymentRow& row);
    static PaymentAllocation allocationFromRow(const PaymentAllocationRow& row);

    // ---- custom SQL results, by column name
    static Customer customerFrom(const RowView& row);
    static Debt debtFrom(const RowView& row);
    static DebtItem debtItemFrom(const RowView& row);
    static Installment installmentFrom(const RowView& row);
    static Payment paymentFrom(const RowView& row);
    static PaymentAllocation allocationFrom(const RowView& row);

    static std::optional<QDate> dayOrNull(const std::optional<QString>& key);
};

}  // namespace borvik
