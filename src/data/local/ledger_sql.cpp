/*
 * Registers the ledger's two SQL functions on a connection and builds the SQL text that sums
 * amounts and picks the rows that count. registerFunctions has to succeed on a connection before a
 * statement naming ledger_sum or ledger_fold can be prepared there. The builders only return text:
 * a condition that depends on a value holds a numbered placeholder, and debtFilter also appends
 * that value to the caller's parameters.
 */
#include "data/local/ledger_sql.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"

#include <sqlite3.h>

#include <new>

namespace borvik::ledgerSql {

namespace {

// SQLite hands out zeroed memory for a group's state; the sum is built in
// it on the group's first value.
struct SumState {
    // False in the zeroed memory; once true, storage holds a constructed sum and total() may be
    // called.
    bool any;
    alignas(SaturatingSum) unsigned char storage[sizeof(SaturatingSum)];

    SaturatingSum& total() { return *std::launder(reinterpret_cast<SaturatingSum*>(storage)); }
};

void sumStep(sqlite3_context* context, int, sqlite3_value** args) {
    // NULLs leave before any state is requested, so a group of NULLs alone ends as NULL rather
    // than 0.
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) return;
    auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, sizeof(SumState)));
    if (!state) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!state->any) {
        // SQLite releases this memory itself and no destructor runs, so SaturatingSum must not
        // come to own resources.
        new (state->storage) SaturatingSum();
        state->any = true;
    }
    state->total().add(sqlite3_value_int64(args[0]));
}

void sumFinal(sqlite3_context* context) {
    // Size 0 asks for the existing state without allocating one; it is null when no step made any.
    auto* state = static_cast<SumState*>(sqlite3_aggregate_context(context, 0));
    if (!state || !state->any) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, state->total().value());
}

// SQLite's LIKE folds ASCII letters only; names here are Cyrillic as often as Latin.
void foldCase(sqlite3_context* context, int, sqlite3_value** args) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count, because fetching may convert the value and the
    // count must describe the converted UTF-8.
    const QByteArray folded = QString::fromUtf8(text, sqlite3_value_bytes(args[0])).toCaseFolded().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which die with `folded` on return.
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

int registerFunctions(sqlite3* db) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // An aggregate passes step and final callbacks, while ledger_fold below passes a scalar one. A
    // failure here returns at once, leaving ledger_fold unregistered.
    if (const int rc = sqlite3_create_function_v2(db, "ledger_sum", 1, kFlags, nullptr, nullptr, &sumStep, &sumFinal,
                                                  nullptr);
        rc != SQLITE_OK) {
        return rc;
    }
    return sqlite3_create_function_v2(db, "ledger_fold", 1, kFlags, nullptr, &foldCase, nullptr, nullptr, nullptr);
}

// The argument is pasted in as SQL, so it may be an expression but must never be user input.
QString sum(const QString& column) {
    return QStringLiteral("ledger_sum(%1)").arg(column);
}

QString exactSum(const QString& column) {
    return QStringLiteral("SUM(%1)").arg(column);
}

QString countedDebt(const QString& alias) {
    return QStringLiteral("%1deleted_at IS NULL AND %1status <> 'cancelled'").arg(alias);
}

QString countedPayment(const QString& alias) {
    return QStringLiteral("%1deleted_at IS NULL").arg(alias);
}

// The terms are joined by AND without outer parentheses, so add them before combining this with OR
// or NOT.
QString owedDebt(const QString& alias) {
    return QStringLiteral("%1deleted_at IS NULL AND %1status IN ('open', 'partial')").arg(alias);
}

QString overdueDebt(const QString& alias, int todayParam) {
    // With alias "d." and todayParam 3 the added part ends in "d.due_date < ?3".
    return owedDebt(alias) +
           QStringLiteral(" AND %1due_date IS NOT NULL AND %1due_date < ?%2").arg(alias).arg(todayParam);
}

QString debtFilter(DebtFilter filter, const QDate& today, SqlParams& params) {
    switch (filter) {
    case DebtFilter::all: return {};
    case DebtFilter::open:
    case DebtFilter::partial:
    case DebtFilter::closed:
    case DebtFilter::cancelled: {
        const DebtStatus status = filter == DebtFilter::open      ? DebtStatus::open
                                  : filter == DebtFilter::partial ? DebtStatus::partial
                                  : filter == DebtFilter::closed  ? DebtStatus::closed
                                                                  : DebtStatus::cancelled;
        // Appending first makes the new size the parameter's own number: with two already there,
        // this one is ?3.
        params.emplace_back(toName(status));
        return QStringLiteral(" AND status = ?%1").arg(params.size());
    }
    case DebtFilter::overdue:
        params.emplace_back(dayKey(today));
        return QStringLiteral(" AND ") + overdueDebt(QString(), int(params.size()));
    }
    return {};
}

// "a_b" becomes "%a\_b%"; empty text becomes "%%", which matches any text but not NULL.
QString containsPattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped.append(QLatin1Char('%'));
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('%') || ch == QLatin1Char('_')) escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    escaped.append(QLatin1Char('%'));
    return escaped;
}

// A customer with no counted debt gets no row here, not a zero total.
QString debtTotalsByCustomer() {
    return QStringLiteral("SELECT customer_id, %1 FROM debts WHERE %2 GROUP BY customer_id")
        .arg(sum(QStringLiteral("amount")), countedDebt());
}

QString paymentTotalsByCustomer() {
    return QStringLiteral("SELECT customer_id, %1 FROM payments WHERE %2 GROUP BY customer_id")
        .arg(sum(QStringLiteral("amount")), countedPayment());
}

}  // namespace borvik::ledgerSql
