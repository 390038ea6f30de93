#pragma once

#include <QDate>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "data/repositories/local_repository_base.h"
#include "domain/repositories/report_repository.h"

namespace borvik {

// The ledger's reports for the signed-in shop: the period report, the
// debtors list, the export data and a customer's reconciliation statement.
// Reads only; the period report can also be watched.
class LocalReportRepository : public ReportRepository, private LocalRepositoryBase {
public:
    explicit LocalReportRepository(std::shared_ptr<const LedgerDao> dao);

    QFuture<LedgerReport> load(ReportPeriod period) const override;
    WatchPtr<LedgerReport> watchReport(ReportPeriod period) const override;
    QFuture<QList<DebtorRow>> debtors(int limit) const override;
    QFuture<QList<OverdueBucket>> overdue() const override;
    QFuture<std::optional<CustomerStatement>> statement(const QString& customerId, const QDate& from,
                                                        const QDate& to) const override;
    QFuture<ExportBundle> exportBundle() const override;

    // The same reads, synchronously on a connection (the worker's).
    static LedgerReport load(Connection& c, const QString& shopId, ReportPeriod period, const QDateTime& now);
    // The largest `limit` debtors (all when negative). `owing`, when given,
    // gets the count and sum over every debtor, before the cut.
    struct Owing {
        qint64 count = 0;
        qint64 total = 0;
    };
    static QList<DebtorRow> debtors(Connection& c, const QString& shopId, int limit, const QDate& today,
                                    Owing* owing = nullptr);
    static QList<OverdueBucket> overdue(Connection& c, const QString& shopId, const QDate& today);
    // The range's daily cash flow (days with a debt or payment only) and its
    // payment totals per method, largest first.
    struct Flows {
        QList<CashflowPoint> cashflow;
        QList<MethodShare> methods;
    };
    static Flows flows(Connection& c, const QString& shopId, const ReportRange& range);
    static std::optional<CustomerStatement> statement(Connection& c, const LedgerDao& dao,
                                                      const QString& customerId, const QDate& from,
                                                      const QDate& to, const QDateTime& now);
    static ExportBundle exportBundle(Connection& c, const QString& shopId, const QDate& today);
    // The export's parts one by one, for writing a workbook row by row; a
    // negative limit reads every row.
    static QList<ExportCustomer> exportCustomers(Connection& c, const QString& shopId);
    static void forEachExportDebt(Connection& c, const QString& shopId, int limit,
                                  const std::function<void(const ExportDebt&)>& visit);
    static void forEachExportPayment(Connection& c, const QString& shopId, int limit,
                                     const std::function<void(const ExportPayment&)>& visit);

    static constexpr int reportDebtors = 200;
    static constexpr int exportLimit = 20000;
};

}  // namespace borvik
