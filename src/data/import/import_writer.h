#pragma once

#include "data/import/import_plan.h"

#include <QFuture>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace borvik {

class Connection;
class LedgerDao;

struct ImportResult {
    int debts = 0;
    int newCustomers = 0;
    int duplicates = 0;
    bool operator==(const ImportResult&) const = default;
};

// What a write of a plan would make in the ledger as it is now: the debts
// it writes (rows already in the ledger left out), their sum, and the
// customers its rows find or make.
struct ImportPreview {
    int debts = 0;
    qint64 total = 0;
    int customers = 0;
    // Of those, the customers it makes.
    int newCustomers = 0;
    // Whether the write would change the ledger at all.
    bool addsAnything() const { return debts > 0 || newCustomers > 0; }
    bool operator==(const ImportPreview&) const = default;
};

// A row of the file that could not be written: its number in the file and
// the refusal (an AppException kind), which undid the whole import.
class ImportRowFailure : public std::runtime_error {
public:
    ImportRowFailure(int row, std::exception_ptr cause, QString sheet = {})
        : std::runtime_error("import row " + std::to_string(row) + " refused"), m_row(row), m_cause(std::move(cause)),
          m_sheet(std::move(sheet)) {}
    int row() const { return m_row; }
    // The row's sheet, for a file of several; else empty.
    const QString& sheet() const { return m_sheet; }
    const std::exception_ptr& cause() const { return m_cause; }

private:
    int m_row;
    std::exception_ptr m_cause;
    QString m_sheet;
};

// Writes a plan's importable rows into the signed-in shop's ledger in one
// transaction: each row finds its customer by phone (last 9 digits) or by a
// name exactly one customer has, else creates one; a row already in the
// ledger is skipped; every debt gets what the ordinary debt create writes:
// the row, its audit entry and its sync queue entry, after the same totals
// check. An advance a customer already has is placed once after its rows.
// Any failure leaves the ledger as it was; a row refused on its own is named
// by an ImportRowFailure when the plan has its row numbers.
class ImportWriter {
public:
    explicit ImportWriter(std::shared_ptr<const LedgerDao> dao);
    QFuture<ImportResult> write(const ImportPlan& plan) const;
    // The same, inside the caller's transaction. A failing write ends that
    // whole transaction (its batch statements are "OR ROLLBACK"), so the
    // caller must not go on writing after an exception.
    static ImportResult write(const LedgerDao& dao, Connection& c, const ImportPlan& plan);
    // Decides every row as the write does and writes nothing: what the
    // preview shows is what a confirm then writes. A row the write would
    // refuse throws as it does. `cancel`, when given, is polled as the rows
    // are decided: once set, the preview stops with ImportCancelled (a large
    // file's preview holds the database's worker, which the program's end
    // waits for).
    QFuture<ImportPreview> preview(const ImportPlan& plan, std::shared_ptr<const std::atomic<bool>> cancel = {}) const;
    static ImportPreview preview(const LedgerDao& dao, Connection& c, const ImportPlan& plan,
                                 const std::atomic<bool>* cancel = nullptr);

private:
    static ImportResult run(const LedgerDao& dao, Connection& c, const ImportPlan& plan, ImportPreview* decided,
                            const std::atomic<bool>* cancel = nullptr);

    std::shared_ptr<const LedgerDao> m_dao;
};

namespace import_rules {
// The digits of a phone, the last 9 when there are more than 8; else empty.
QString phoneKey(const std::optional<QString>& phone);
// Lower-cased, apostrophes dropped, white space collapsed and trimmed.
QString nameKey(const QString& name);
}  // namespace import_rules

}  // namespace borvik
