#pragma once

#include "domain/entities/report.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>

#include <optional>

namespace borvik {

// The ledger's reports; each call reads once, except watchReport, which
// follows the ledger's writes.
class ReportRepository {
public:
    virtual ~ReportRepository() = default;
    virtual QFuture<LedgerReport> load(ReportPeriod period) const = 0;
    virtual WatchPtr<LedgerReport> watchReport(ReportPeriod period) const = 0;
    virtual QFuture<QList<DebtorRow>> debtors(int limit) const = 0;
    // Always the four buckets "today", "1-7", "8-30", "30+".
    virtual QFuture<QList<OverdueBucket>> overdue() const = 0;
    // No value when the customer is not a live customer of the shop.
    virtual QFuture<std::optional<CustomerStatement>> statement(const QString& customerId, const QDate& from,
                                                                const QDate& to) const = 0;
    virtual QFuture<ExportBundle> exportBundle() const = 0;
};

}  // namespace borvik
