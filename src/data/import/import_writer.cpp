#include "data/import/import_writer.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "core/utils/phone.h"
#include "data/local/app_database.h"
#include "data/local/connection.h"
#include "data/local/ledger_dao.h"
#include "data/local/debt_inserts_in_bulk.h"
#include "data/local/ledger_totals.h"
#include "data/sync/sync_payloads.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace borvik {

namespace {

const char* const kCustomersSql =
    "SELECT id, full_name, phone FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL";

// What a row must differ in from each live debt of the customer: amount,
// day and description (a missing description counts as empty); cancelled
// debts count.
const QString kStoredKeysSql = QStringLiteral(
    "SELECT amount, debt_date, COALESCE(description, '') FROM debts WHERE customer_id = ?1 AND deleted_at IS NULL");

// The shop's live debts with a number among those of a file, with their
// customer, amount and day: a number is unique in a shop, so a row of the
// shop's own export with it (and the same amount and day) is that debt,
// whatever its customer is called now.
const QString kNumberedDebtsSql = QStringLiteral(
    "SELECT d.number, d.customer_id, d.amount, d.debt_date FROM debts d "
    "JOIN customers c ON c.id = d.customer_id AND c.deleted_at IS NULL "
    "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL AND d.number BETWEEN ?2 AND ?3");

struct NumberedDebt {
    QString customerId;
    qint64 amount = 0;
    QString day;
};

class NumberedDebts {
public:
    void load(const LedgerDao& dao, Connection& c, const ImportPlan& plan) {
        qint64 low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
        for (const QList<ImportRow>* rows : {&plan.rows, &plan.settledDebts}) {
            for (const ImportRow& row : *rows) {
                if (!row.number) continue;
                low = std::min(low, *row.number);
                high = std::max(high, *row.number);
            }
        }
        if (low > high) return;
        QSet<QString> customers;  // one text per customer, however many debts
        c.forEachRow(kNumberedDebtsSql, {dao.shopId(), low, high}, [&](const RowView& row) {
            const QString customer = *customers.insert(row.text(1));
            m_byNumber.insert(row.integer(0), {customer, row.integer(2), row.text(3)});
        });
    }

    // The customer of the shop's debt that `row` is, or none.
    std::optional<QString> ownerOf(const ImportRow& row, const QString& day) const {
        if (!row.number) return std::nullopt;
        const auto it = m_byNumber.constFind(*row.number);
        if (it == m_byNumber.cend() || it->day != day) return std::nullopt;
        // The shop holds its debt at the full amount; a shop that took the
        // file in before holds it at what was left then.
        if (it->amount != row.amount && it->amount != row.fullAmount.value_or(row.amount)) return std::nullopt;
        return it->customerId;
    }

private:
    QHash<qint64, NumberedDebt> m_byNumber;
};

class CustomerIndex {
public:
    // With `phoneless`, the stored customers without a phone are also kept
    // by name, in the order the query gives them.
    void load(const LedgerDao& dao, Connection& c, bool phoneless = false) {
        c.forEachRow(QString::fromUtf8(kCustomersSql), {dao.shopId()}, [&](const RowView& row) {
            const std::optional<QString> phone = row.isNull(2) ? std::nullopt : std::optional(row.text(2));
            add(row.text(0), row.text(1), phone);
            if (phoneless && phoneKeyOf(phone) < 0) m_phoneless[import_rules::nameKey(row.text(1))].append(row.text(0));
        });
    }

    // The customer that has the phone's key, or none.
    std::optional<QString> findByPhone(const std::optional<QString>& phone) const {
        const qint64 key = phoneKeyOf(phone);
        const auto it = key >= 0 ? m_byPhone.constFind(key) : m_byPhone.cend();
        if (it == m_byPhone.cend()) return std::nullopt;
        return *it;
    }

    // The stored customers without a phone whose name has `key` (kept by
    // load with `phoneless`).
    QStringList phoneless(const QString& key) const { return m_phoneless.value(key); }

    void add(const QString& id, const QString& name, const std::optional<QString>& phone) {
        if (const qint64 key = phoneKeyOf(phone); key >= 0 && !m_byPhone.contains(key)) m_byPhone.insert(key, id);
        // A second customer with the key leaves it with no one: a name finds
        // a customer only when exactly one has it.
        const QString key = import_rules::nameKey(name);
        if (Named* same = sameName(key)) {
            same->id = QString();
            return;
        }
        m_byName.insert(qHash(key), {id, name});
    }

    std::optional<QString> find(const QString& name, const std::optional<QString>& phone) const {
        if (const qint64 key = phoneKeyOf(phone); key >= 0) {
            const auto it = m_byPhone.constFind(key);
            if (it != m_byPhone.cend()) return *it;
        }
        const Named* same = const_cast<CustomerIndex*>(this)->sameName(import_rules::nameKey(name));
        if (same && !same->id.isEmpty()) return same->id;
        return std::nullopt;
    }

private:
    // A customer under its name's key: its id (empty once several customers
    // have the key) and its name as given, which the index shares with the
    // plan's row or the stored row rather than holding a key text for each
    // customer (an import of 200 000 new customers would hold 200 000).
    struct Named {
        QString id;
        QString name;
    };

    // The entry whose name has `key`, found by the key's hash and told apart
    // from another key of the same hash by its name's key.
    Named* sameName(const QString& key) {
        const size_t hash = qHash(key);
        for (auto it = m_byName.find(hash); it != m_byName.end() && it.key() == hash; ++it) {
            if (import_rules::nameKey(it->name) == key) return &*it;
        }
        return nullptr;
    }

    // A phone key (at most 9 digits) as a number; -1 for none.
    static qint64 phoneKeyOf(const std::optional<QString>& phone) {
        const QString key = import_rules::phoneKey(phone);
        return key.isEmpty() ? -1 : key.toLongLong();
    }

    QHash<qint64, QString> m_byPhone;
    QHash<QString, QStringList> m_phoneless;
    // One entry for each distinct name key.
    QMultiHash<size_t, Named> m_byName;
};

struct Touched;

// What makes a row the same debt as one the customer already has: the
// customer (its entry among the touched ones), amount, day and description.
// One set holds the keys of every touched customer: a set of its own for
// each would cost a customer with one debt some kilobytes of empty table,
// which a file of 200 000 customers turns into hundreds of megabytes.
struct DebtKey {
    const Touched* customer;
    qint64 amount;
    QString day;
    QString description;
    bool operator==(const DebtKey&) const = default;
};

size_t qHash(const DebtKey& key, size_t seed = 0) {
    return qHashMulti(seed, quintptr(key.customer), key.amount, key.day, key.description);
}

// A row's customer as the file names it.
struct FileCustomer {
    QString name;
    std::optional<QString> phone;
    bool operator==(const FileCustomer&) const = default;
};

size_t qHash(const FileCustomer& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.phone.has_value(), key.phone.value_or(QString()));
}

// A day as the ledger keys it, and the same in UTF-8.
struct Day {
    QString text;
    QByteArray utf8;
};

// A customer with rows in this import.
struct Touched {
    // The customer's counted debts and payments as stored before the
    // import, plus the debts it adds: what the stored totals will be once
    // they are written, so that no row needs to read them.
    qint64 debtTotal = 0;
    qint64 paidTotal = 0;
    // In the ledger before this import: only then can a payment wait to be
    // placed.
    bool existing = false;
    bool queuedForAllocation = false;
    bool hasNewDebts = false;
    // The customer's id: the key of its entry among the touched ones.
    const QString* id = nullptr;
};

// The customer a row's name and phone found, while the import had made
// `made` customers.
struct FoundCustomer {
    QString id;
    Touched* customer;
    int made;
};

// JSON text as the audit log and the outbox store it (nlohmann's compact
// dump): only quotes, backslashes and control characters are escaped. Made
// in UTF-8, the form the database stores: every byte of a character beyond
// ASCII is 0x80 or more, so escaping byte by byte escapes the same
// characters as escaping the UTF-16 text would.
void appendJson(QByteArray& out, QByteArrayView utf8) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto u = static_cast<unsigned char>(utf8[i]);
        if (u >= 0x20 && u != '"' && u != '\\') continue;
        out += utf8.sliced(from, i - from);
        from = i + 1;
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xF];
        }
    }
    out += utf8.sliced(from);
    out += '"';
}

void appendJsonOrNull(QByteArray& out, const std::optional<QByteArray>& utf8) {
    if (!utf8) {
        out += "null";
        return;
    }
    appendJson(out, QByteArrayView(*utf8));
}

std::optional<QByteArray> utf8Of(const std::optional<QString>& text) {
    return text ? std::optional(text->toUtf8()) : std::nullopt;
}

// The debts go in by statements of many rows each: a statement's own cost
// (its cursors on the table and each index, its bookkeeping) is paid once
// per batch instead of once per row. They are "OR ROLLBACK": a statement
// that may stop half-way keeps a journal of every page it touches, so that
// it alone can be undone, and a batch touches hundreds. Any failure of an
// import undoes the whole transaction anyway. 14 Dec 2026, import_bench
// (50 000 rows): 8.39 -> 2.92 s an import against the general create per
// row. 15 Dec 2026: statements of 256 rows gave nothing over 64.
constexpr int kBatchRows = 64;

// The statement for `rows` rows: `head` and then each row's values, with
// the first `shared` parameters common to all rows and `perRow` numbered
// parameters of its own standing for %1, %2, ... in `values`.
QString batchSql(const QString& head, const QString& values, int shared, int perRow, int rows) {
    QString sql = head;
    for (int r = 0; r < rows; ++r) {
        QString row = values;
        for (int k = perRow; k >= 1; --k) {
            row.replace(QStringLiteral("%%1").arg(k), QStringLiteral("?%1").arg(shared + r * perRow + k));
        }
        sql += r == 0 ? QStringLiteral(" VALUES ") : QStringLiteral(", ");
        sql += row;
    }
    return sql;
}

// What the ordinary creates write for a row, its audit entry and its outbox
// entry, for `rows` rows at once; ?1 is the shop, ?2 the user.
struct BatchStatements {
    QString rows;
    QString audits;
    QString queue;

    // The table's insert (`head`, then `values` of each row with `perRow`
    // parameters of its own after ?1 and ?2), with the audit and outbox
    // entries of rows of `entity` in `table`.
    BatchStatements(const QString& head, const QString& values, int perRow, const QString& entity, const QString& table,
                    int rows)
        : rows(batchSql(head, values, 2, perRow, rows)),
          audits(batchSql(QStringLiteral("INSERT OR ROLLBACK INTO audit_logs (id, shop_id, created_at, updated_at, "
                                         "user_id, entity_type, entity_id, action, old_data, new_data)"),
                          "(%1, ?1, %2, %2, ?2, '" + entity + "', %3, 'create', NULL, %4)", 2, 4, rows)),
          queue(batchSql(QStringLiteral("INSERT OR ROLLBACK INTO sync_queue (table_name, op, entity_id, payload, "
                                        "created_at)"),
                         "('" + table + "', 'insert', %1, %2, %3)", 0, 3, rows)) {}
};

// A debt's status, version and synced flag are the schema's defaults.
BatchStatements debtStatements(int rows) {
    return {QStringLiteral("INSERT OR ROLLBACK INTO debts (id, shop_id, created_at, updated_at, customer_id, kind, "
                           "amount, remaining, description, debt_date, due_date, created_by)"),
            QStringLiteral("(%1, ?1, %2, %2, %3, %4, %5, %5, %6, %7, %8, ?2)"), 8, QStringLiteral("debt"),
            QStringLiteral("debts"), rows};
}

// The customer form's create writes these columns (the others take the
// schema's defaults).
BatchStatements customerStatements(int rows) {
    return {QStringLiteral("INSERT OR ROLLBACK INTO customers (id, shop_id, created_at, updated_at, full_name, phone, "
                           "address, note, tags, credit_limit)"),
            QStringLiteral("(%1, ?1, %2, %2, %3, %4, NULL, NULL, '[]', NULL)"), 4, QStringLiteral("customer"),
            QStringLiteral("customers"), rows};
}

// A row the import has decided to write as a debt: all it keeps of the row
// until the row's window is written, so that what an import holds for its
// rows stays small however many there are.
struct DecidedDebt {
    const ImportRow* row;
    const Touched* customer;
    // How many of the import's new customers come before it in the file:
    // they are written before it, as the file orders them.
    qsizetype customersBefore;
};

// A debt of the window being written, its texts in UTF-8 and its instants
// in seconds as stored: bound as they are, without a conversion or a copy.
// The worker fills in the customer, the instants and the ids; the JSON
// texts are made after, on a pool thread.
struct PendingDebt {
    const ImportRow* row;
    // How many of the import's new customers come before it in the file:
    // they are written before it, as the file orders them.
    qsizetype customersBefore;
    QByteArray customerId;
    const QByteArray* kind;
    QByteArray day;
    std::optional<QByteArray> due;
    qint64 createdAt;
    qint64 queuedAt;
    QByteArray id = {};
    QByteArray auditId = {};
    std::optional<QByteArray> description = {};
    QByteArray audit = {};
    QByteArray payload = {};
};

// A customer the import makes, written in its place among the debts; the
// texts as stored, in UTF-8, are made just before it is written.
struct NewCustomer {
    QString id;
    // The row that names it: its name as given and its phone cell.
    const ImportRow* row;
};

// What a new customer's statements bind, in UTF-8, made for the few
// customers of one statement and let go after it.
struct CustomerTexts {
    QByteArray idUtf8;
    QByteArray auditId;
    QByteArray storedName;
    std::optional<QByteArray> phoneUtf8;
    qint64 createdAt = 0;
    qint64 queuedAt = 0;
    QByteArray audit;
    QByteArray payload;
};

// New customers go in by statements of this many, the rest one by one: a
// few statement texts serve every count.
constexpr int kCustomerBatchRows = 16;

// Random ids handed out in ascending runs: the b-trees keyed by them take a
// run's entries next to each other instead of each on a page of its own.
class AscendingIds {
public:
    QByteArray next() {
        if (m_next == m_ids.size()) {
            m_ids = newIdsUtf8(kRun);
            std::sort(m_ids.begin(), m_ids.end());
            m_next = 0;
        }
        return std::move(m_ids[m_next++]);
    }

private:
    static constexpr qsizetype kRun = 256;
    std::vector<QByteArray> m_ids;
    size_t m_next = 0;
};

// The start of a new row's outbox entry, up to its fields: version 1 and
// the update instant as stored (whole seconds). Rows made in the same
// second share the instant's text.
class PayloadHead {
public:
    QByteArray make(qint64 seconds, qsizetype room) {
        if (seconds != m_isoSeconds || m_iso.isEmpty()) {
            m_isoSeconds = seconds;
            m_iso = isoInstant(instantFromSeconds(seconds)).toUtf8();
        }
        QByteArray out;
        out.reserve(room + 72);
        out += "{\"op\":\"insert\",\"version\":1,\"updated_at\":\"";
        out += m_iso;
        out += "\",\"data\":";
        return out;
    }

private:
    QByteArray m_iso;
    qint64 m_isoSeconds = 0;
};

// The debt's audit and outbox texts, from its fields alone.
void makeTexts(PendingDebt& d, const QByteArray& userUtf8, PayloadHead& heads) {
    d.description = utf8Of(d.row->description);

    QByteArray head;
    head.reserve(128);
    head += "{\"customer_id\":";
    appendJson(head, d.customerId);
    head += ",\"kind\":";
    appendJson(head, *d.kind);
    head += ",\"amount\":";
    head += QByteArray::number(d.row->amount);

    const auto appendDays = [&d](QByteArray& out) {
        out += ",\"debt_date\":";
        appendJson(out, d.day);
        out += ",\"due_date\":";
        appendJsonOrNull(out, d.due);
    };

    d.audit.reserve(head.size() + 64);
    d.audit += head;
    appendDays(d.audit);
    d.audit += '}';

    d.payload = heads.make(d.createdAt, head.size() + (d.description ? d.description->size() : 0) + 160);
    d.payload += head;
    d.payload += ",\"description\":";
    appendJsonOrNull(d.payload, d.description);
    appendDays(d.payload);
    d.payload += ",\"status\":\"open\",\"created_by\":";
    appendJson(d.payload, userUtf8);
    d.payload += "}}";
}

// Debts whose audit and outbox texts are made, written and let go together:
// the texts are most of what a debt to write takes, so an import holds those
// of two windows (one written, the next being made), not of every row. A
// window ends at this many rows, or sooner when its texts would pass
// kWriteWindowBytes (a description can be as long as a cell).
constexpr size_t kWriteWindowRows = 4096;
constexpr qint64 kWriteWindowBytes = 16ll * 1024 * 1024;

// What a debt's texts take, about: the fixed fields, and its description
// twice (as stored and in the outbox entry), up to 3 bytes a character.
qint64 textBytesOf(const ImportRow& row) {
    return 512 + (row.description ? 6 * qint64(row.description->size()) : 0);
}

// Random ids for every debt of an import, drawn before the first is written
// and handed out in ascending order: each b-tree keyed by them (the debts'
// and audit entries' primary keys, the outbox's entity key) then takes the
// import's entries in one sweep, where random keys would each land on a page
// of their own, and with SQLite's cache bounded (ImportCacheBound) a page
// left would have to be read back from the log when the next key lands on it.
// Held as their 16 bytes (6.4 MB for 200 000 debts) until a window formats
// its own. 16 Dec 2026, import_bench's child, 200 000 rows at load 5-8: the
// debts' statements took 2.9-3.5 s with ids ascending per window of 4 096
// rows, 1.6-1.8 s ascending over the whole import.
class AscendingIdPool {
public:
    explicit AscendingIdPool(size_t count) {
        m_ids.reserve(count);
        for (size_t from = 0; from < count; from += kDrawn) {
            for (const QByteArray& text : newIdsUtf8(qsizetype(std::min(kDrawn, count - from)))) {
                Raw raw{};
                int at = 0;
                for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                    if (text[i] == '-') continue;
                    raw[size_t(at++)] = quint8((nibble(text[i]) << 4) | nibble(text[i + 1]));
                    ++i;
                }
                m_ids.push_back(raw);
            }
        }
        // The text's order: the hex digits are lower-case and the dashes sit
        // at the same places in every id.
        std::sort(m_ids.begin(), m_ids.end());
    }

    QByteArray next() {
        static constexpr char hex[] = "0123456789abcdef";
        const Raw& raw = m_ids[m_next++];
        QByteArray text(36, Qt::Uninitialized);
        char* out = text.data();
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10) *out++ = '-';
            *out++ = hex[raw[size_t(i)] >> 4];
            *out++ = hex[raw[size_t(i)] & 0x0F];
        }
        return text;
    }

private:
    using Raw = std::array<quint8, 16>;
    static constexpr size_t kDrawn = 4096;
    static int nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }
    std::vector<Raw> m_ids;
    size_t m_next = 0;
};

// Makes the texts of `count` debts from `first`.
void makeWindowTexts(PendingDebt* first, size_t count, const QByteArray& userUtf8) {
    PayloadHead heads;
    for (size_t i = 0; i < count; ++i) makeTexts(first[i], userUtf8, heads);
}

// Writes the import's customers and debts with exactly what the ordinary
// creates write for each: the row, its audit entry and its outbox entry
// (the row as stored, which for a new row is what was inserted plus the
// schema's defaults). The JSON texts are made directly from the values, in
// the field order of those creates and of the outbox snapshot.
//
// Nothing is written until every row has been decided: the decisions read
// only what was stored before the import (the import's own rows are known
// to it). The writes then go in the file's order, window by window: the
// texts of the next window are made on a pool thread while one is written,
// and each window is let go once it is.
class ImportWrites {
public:
    // Room for `rows` decided debts.
    ImportWrites(const LedgerDao& dao, Connection& c, qsizetype rows) : m_dao(dao), m_c(c) {
        m_decided.reserve(size_t(rows));
    }
    ImportWrites(const ImportWrites&) = delete;
    ImportWrites& operator=(const ImportWrites&) = delete;

    // A failed import may leave a window's texts still being made: they use
    // the window.
    ~ImportWrites() {
        for (QFuture<void>& texts : m_texts) {
            try {
                texts.waitForFinished();
            } catch (...) {  // the import has failed already
            }
        }
    }

    // The customer's totals and debts' keys as stored, for one that was in
    // the ledger: read once, however many rows it has in the file.
    void loadStored(const QString& customerId, Touched& out, QSet<DebtKey>& keys) {
        out.existing = true;
        m_c.forEachRow(ledgerTotals::totalsOfCustomerSql(), {customerId, m_dao.shopId()}, [&](const RowView& row) {
            out.debtTotal = row.integer(0);
            out.paidTotal = row.integer(1);
        });
        m_c.forEachRow(kStoredKeysSql, {customerId}, [&](const RowView& row) {
            keys.insert({&out, row.integer(0), row.text(1), row.text(2)});
        });
    }

    // A customer to make, as the customer form's create with a shared phone
    // allowed; its id, for the rows that follow.
    QString addCustomer(const ImportRow& row, const std::optional<QString>& phone) {
        const QString& fullName = row.customerName;
        // The bulk statements skip the table layer: its checks of what the
        // file gave are made here, so the import stores nothing the form's
        // create (or the shop's service) would refuse.
        CustomersCompanion given;
        given.fullName = fullName.trimmed();
        given.phone = phone;
        m_dao.db().customers().validateOrThrow(given, false);
        m_customers.push_back({QString::fromLatin1(m_customerIds.next()), &row});
        ++m_customersMade;
        return m_customers.back().id;
    }

    // One debt of the customer, after the check every write that adds to a
    // customer's totals makes.
    void addDebt(Touched& customer, const ImportRow& row, const Day& day) {
        DebtsCompanion given;
        given.amount = row.amount;
        given.description = row.description;
        m_dao.db().debts().validateOrThrow(given, false);
        const auto debtsAfter = checkedAdd(customer.debtTotal, row.amount);
        if (!debtsAfter || !checkedSub(*debtsAfter, customer.paidTotal)) throw AmountTooLargeException();
        customer.debtTotal = *debtsAfter;
        if (row.dueDate) m_dueDays.insert(dayOf(*row.dueDate).text);
        m_debtDays.insert(day.text);
        m_decided.push_back({&row, &customer, qsizetype(m_customersMade)});
    }

    // Writes the customers and the debts in the file's order, window by
    // window: the texts of the next window are made on a pool thread
    // while this one is written, and each window is let go once written.
    void writeAll() {
        const size_t count = m_decided.size();
        if (count == 0) {
            writeCustomers(m_customersMade);
            return;
        }
        m_debtIds.emplace(count);
        m_debtAuditIds.emplace(count);
        m_window = windowFrom(0);
        makeWindowTexts(m_window.data(), m_window.size(), m_userUtf8);
        // The customers that come before a batch's debts in the file go in
        // before the batch, all of them, in their order: no debt of the batch
        // is written before the batch itself.
        for (size_t from = 0; from < count;) {
            const size_t end = from + m_window.size();
            if (end < count) {
                m_next = windowFrom(end);
                m_texts.append(QtConcurrent::run([first = m_next.data(), n = m_next.size(), user = m_userUtf8] {
                    makeWindowTexts(first, n, user);
                }));
            }
            for (size_t batchFrom = 0; batchFrom < m_window.size();) {
                const size_t batchTo = std::min(batchFrom + size_t(kBatchRows), m_window.size());
                // A batch cut short by the window's end still keeps the rule:
                // the customers before its last debt go first.
                writeCustomers(size_t(m_window[batchTo - 1].customersBefore));
                writeBatch(batchFrom, batchTo);
                batchFrom = batchTo;
            }
            if (!m_texts.isEmpty()) {
                m_texts.back().waitForFinished();
                m_texts.clear();
            }
            m_window = std::move(m_next);
            m_next = {};
            from = end;
        }
        writeCustomers(m_customersMade);
    }

    // The decided debts from `from` on, as many as a window takes: a window
    // ends at kWriteWindowRows rows, or sooner once its texts would pass
    // kWriteWindowBytes. Stamped as they are written, as the ordinary create
    // stamps a debt.
    std::vector<PendingDebt> windowFrom(size_t from) {
        const size_t last = std::min(from + kWriteWindowRows, m_decided.size());
        std::vector<PendingDebt> window;
        window.reserve(last - from);
        qint64 bytes = 0;
        for (size_t k = from; k < last && (k == from || bytes < kWriteWindowBytes); ++k) {
            const DecidedDebt& d = m_decided[k];
            const ImportRow& row = *d.row;
            bytes += textBytesOf(row);
            std::optional<QByteArray> due;
            if (row.dueDate) due = dayOf(*row.dueDate).utf8;
            const qint64 now = instantToSeconds(Clock::nowUtc());
            // Ids are ASCII: Latin-1 makes their UTF-8 at its exact length.
            window.push_back({&row, d.customersBefore, d.customer->id->toLatin1(), &kindName(row.kind),
                              dayOf(row.debtDate).utf8,
                              std::move(due), now, instantToSeconds(Clock::nowUtc()), m_debtIds->next(),
                              m_debtAuditIds->next()});
        }
        return window;
    }

    // The days and due days of the debts written.
    QStringList debtDays() const { return m_debtDays.values(); }
    QStringList dueDays() const { return m_dueDays.values(); }

    // The day's key, made once per day (a file has few).
    Day dayOf(const QDate& day) {
        auto it = m_days.constFind(day);
        if (it == m_days.cend()) {
            const QString key = dayKey(day);
            it = m_days.insert(day, {key, key.toUtf8()});
        }
        return *it;
    }

private:
// The customers made before the `upTo`-th, in their order, each let go
    // once written: what was not written yet is all the import holds of them.
    void writeCustomers(size_t upTo) {
        while (m_customersWritten < upTo) {
            const size_t rows = upTo - m_customersWritten >= size_t(kCustomerBatchRows) ? size_t(kCustomerBatchRows) : 1;
            const BatchStatements& sql = rows == 1 ? m_oneCustomer : m_customerBatch;
            std::vector<CustomerTexts> texts;
            texts.reserve(rows);
            for (size_t k = 0; k < rows; ++k) texts.push_back(customerTexts(m_customers[k]));
            runBatch(texts, sql.rows, 2, 4, 0, rows, [](Statement& st, int at, const CustomerTexts& n) {
                st.bindUtf8(at + 1, n.idUtf8).bind(at + 2, n.createdAt).bindUtf8(at + 3, n.storedName);
                if (n.phoneUtf8) st.bindUtf8(at + 4, *n.phoneUtf8);
                else st.bind(at + 4, SqlValue());
            });
            runBatch(texts, sql.audits, 2, 4, 0, rows, [](Statement& st, int at, const CustomerTexts& n) {
                st.bindUtf8(at + 1, n.auditId).bind(at + 2, n.createdAt).bindUtf8(at + 3, n.idUtf8);
                st.bindUtf8(at + 4, n.audit);
            });
            runBatch(texts, sql.queue, 0, 3, 0, rows, [](Statement& st, int at, const CustomerTexts& n) {
                st.bindUtf8(at + 1, n.idUtf8).bindUtf8(at + 2, n.payload).bind(at + 3, n.queuedAt);
            });
            m_customers.erase(m_customers.begin(), m_customers.begin() + qsizetype(rows));
            m_customersWritten += rows;
        }
    }

    // The customer's row, audit entry and outbox entry as the customer
    // form's create writes them: the stored name trimmed, the audit entry
    // with the name as given.
    CustomerTexts customerTexts(const NewCustomer& c) {
        CustomerTexts n;
        const QDateTime now = Clock::nowUtc();
        const QString& fullName = c.row->customerName;
        // The phone the customer was checked with, worked out again from the
        // row rather than held for every customer until it is written.
        n.idUtf8 = c.id.toUtf8();
        n.auditId = m_auditIds.next();
        n.storedName = fullName.trimmed().toUtf8();
        n.phoneUtf8 = utf8Of(import_rules::importPhone(c.row->phone));
        n.createdAt = instantToSeconds(now);

        n.audit = "{\"full_name\":";
        appendJson(n.audit, fullName.toUtf8());
        n.audit += ",\"phone\":";
        appendJsonOrNull(n.audit, n.phoneUtf8);
        n.audit += '}';

        n.payload = m_heads.make(n.createdAt, n.storedName.size() + 160);
        n.payload += "{\"full_name\":";
        appendJson(n.payload, n.storedName);
        n.payload += ",\"phone\":";
        appendJsonOrNull(n.payload, n.phoneUtf8);
        n.payload += ",\"address\":null,\"note\":null,\"tags\":[],\"is_archived\":false,\"credit_limit\":null}}";
        n.queuedAt = instantToSeconds(Clock::nowUtc());
        return n;
    }

    // The window's debts from `from` up to `to`, by statements of many rows.
    void writeBatch(size_t from, size_t to) {
        if (from == to) return;
        const int rows = int(to - from);
        std::optional<BatchStatements> partial;
        const BatchStatements& sql = rows == kBatchRows ? m_full : partial.emplace(debtStatements(rows));
        const auto text = [](Statement& st, int at, const std::optional<QByteArray>& utf8) {
            if (utf8) st.bindUtf8(at, *utf8);
            else st.bind(at, SqlValue());
        };
        runBatch(m_window, sql.rows, 2, 8, from, to, [&](Statement& st, int at, const PendingDebt& d) {
            st.bindUtf8(at + 1, d.id).bind(at + 2, d.createdAt).bindUtf8(at + 3, d.customerId);
            st.bindUtf8(at + 4, *d.kind).bind(at + 5, d.row->amount);
            text(st, at + 6, d.description);
            st.bindUtf8(at + 7, d.day);
            text(st, at + 8, d.due);
        });
        runBatch(m_window, sql.audits, 2, 4, from, to, [](Statement& st, int at, const PendingDebt& d) {
            st.bindUtf8(at + 1, d.auditId).bind(at + 2, d.createdAt).bindUtf8(at + 3, d.id).bindUtf8(at + 4, d.audit);
        });
        runBatch(m_window, sql.queue, 0, 3, from, to, [](Statement& st, int at, const PendingDebt& d) {
            st.bindUtf8(at + 1, d.id).bindUtf8(at + 2, d.payload).bind(at + 3, d.queuedAt);
        });
    }

    // One statement over `rows` from `from` up to `to`: the shop and the
    // user as ?1 and ?2 when `shared` is 2, then `perRow` values of each
    // row. The rows' texts are bound without a copy: the rows outlive the
    // statement.
    template <class Rows, class BindRow>
    void runBatch(const Rows& rows, const QString& sql, int shared, int perRow, size_t from, size_t to,
                  BindRow bindRow) {
        Statement statement = m_c.prepare(sql);
        if (shared == 2) statement.bindUtf8(1, m_shopUtf8).bindUtf8(2, m_userUtf8);
        for (size_t r = from; r < to; ++r) bindRow(statement, shared + int(r - from) * perRow, rows[r]);
        statement.run();
    }

    const QByteArray& kindName(DebtKind kind) {
        QByteArray& name = m_kindNames[kind == DebtKind::qemdo ? 0 : 1];
        if (name.isNull()) name = toName(kind).toUtf8();
        return name;
    }

    const LedgerDao& m_dao;
    Connection& m_c;
    const QByteArray m_shopUtf8 = m_dao.shopId().toUtf8();
    const QByteArray m_userUtf8 = m_dao.userId().toUtf8();
    const BatchStatements m_full = debtStatements(kBatchRows);
    const BatchStatements m_customerBatch = customerStatements(kCustomerBatchRows);
    const BatchStatements m_oneCustomer = customerStatements(1);
    AscendingIds m_customerIds;
    AscendingIds m_auditIds;
    std::optional<AscendingIdPool> m_debtIds;
    std::optional<AscendingIdPool> m_debtAuditIds;
    // The customers made and not yet written, in their order; a deque, so
    // that those written go from its front.
    std::deque<NewCustomer> m_customers;
    size_t m_customersMade = 0;
    size_t m_customersWritten = 0;
    std::vector<DecidedDebt> m_decided;
    // The window being written, and the next one, whose texts are being made.
    std::vector<PendingDebt> m_window;
    std::vector<PendingDebt> m_next;
    QList<QFuture<void>> m_texts;
    PayloadHead m_heads;
    QByteArray m_kindNames[2];
    QHash<QDate, Day> m_days;
    QSet<QString> m_debtDays;
    QSet<QString> m_dueDays;
};

// SQLite's page cache for the length of an import. An import dirties about
// 1.3 KB of pages a debt (the row, its audit and outbox entries, their
// indices), all held by the cache until the commit or until the cache is
// full and spills them to the log; and building an index again sorts in
// memory up to the cache's size. The app's 64 MB (for the screens' reads)
// would let an import hold both in full; this bound keeps an import's share
// small and spills the rest to the log, which the commit writes anyway (and
// a sort past it to a temporary file). Shrinking it also lets go of the
// screens' cached pages; they are read again as needed. Put back after, also
// when the import fails. 16 Dec 2026, import_bench's child, 200 000 rows:
// peak 276 MiB above idle with 64 MB, 199 with 16 MB, 182 with 8 MB, the
// times alike within the load's noise (6.8-9.2 s at load 6-8).
class ImportCacheBound {
public:
    static constexpr qint64 kCacheKiB = 16 * 1024;
    explicit ImportCacheBound(Connection& c) : m_c(c) {
        m_before = m_c.scalar(QStringLiteral("PRAGMA cache_size")).value_or(SqlValue()).toInteger();
        m_c.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKiB));
    }
    ~ImportCacheBound() {
        try {
            m_c.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_before));
        } catch (...) {  // the connection is going: nothing to put back
        }
    }
    ImportCacheBound(const ImportCacheBound&) = delete;
    ImportCacheBound& operator=(const ImportCacheBound&) = delete;

private:
    Connection& m_c;
    qint64 m_before = 0;
};

// What an import keeps while it decides and writes its rows.
struct ImportMemory {
    ImportMemory(const LedgerDao& dao, Connection& c, qsizetype rows) : writes(dao, c, rows) {}
    CustomerIndex index;
    ImportWrites writes;
    // Kept in place: the keys and what the rows found point at them.
    std::unordered_map<QString, Touched> touched;
    // The keys of the touched customers' live debts, stored and written by
    // this import: a row with one of them is already in the ledger.
    QSet<DebtKey> keys;
    // What a row's name and phone cells found, and when.
    QHash<FileCustomer, FoundCustomer> found;
    NumberedDebts numbered;
};

}  // namespace



ImportWriter::ImportWriter(std::shared_ptr<const LedgerDao> dao) : m_dao(std::move(dao)) {}

QFuture<ImportResult> ImportWriter::write(const ImportPlan& plan) const {
    return m_dao->db().transaction([dao = m_dao, plan](Connection& c) { return write(*dao, c, plan); });
}

ImportResult ImportWriter::write(const LedgerDao& dao, Connection& c, const ImportPlan& plan) {
    return run(dao, c, plan, nullptr);
}

QFuture<ImportPreview> ImportWriter::preview(const ImportPlan& plan, std::shared_ptr<const std::atomic<bool>> cancel) const {
    return m_dao->db().read([dao = m_dao, plan, cancel](Connection& c) { return preview(*dao, c, plan, cancel.get()); });
}

ImportPreview ImportWriter::preview(const LedgerDao& dao, Connection& c, const ImportPlan& plan,
                                    const std::atomic<bool>* cancel) {
    ImportPreview decided;
    run(dao, c, plan, &decided, cancel);
    return decided;
}

// With `decided`, the rows are decided and counted there, and nothing is
// written.
ImportResult ImportWriter::run(const LedgerDao& dao, Connection& c, const ImportPlan& plan, ImportPreview* decided,
                               const std::atomic<bool>* cancel) {
    ImportResult result;
    if (plan.rows.isEmpty()) return result;
    const auto stopIfCancelled = [cancel] {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw ImportCancelled();
    };
    stopIfCancelled();
    const ImportCacheBound cacheBound(c);
    auto memory = std::make_unique<ImportMemory>(dao, c, plan.rows.size());
    auto& [index, writes, touched, keys, found, numbered] = *memory;
    index.load(dao, c, plan.ownExport);
    numbered.load(dao, c, plan);
    std::optional<DebtInsertsInBulk> bulk;
    if (!decided) bulk.emplace(c);
    QStringList withNewDebts;
    // Customers that were in the ledger before, with new debts, in the order
    // first seen: each gets one allocation pass at the end. A customer the
    // import made has no payments, so its debts stay as written.
    QStringList toAllocate;
    // A file repeats its customers row after row: what a name and phone cell
    // found holds until the import makes a customer, which can change what
    // a name or a phone finds (even for the row that made it, when several
    // customers have its name): `found`.
    // A refusal of one row names it, so the user can find it in the file.
    qsizetype at = 0;
    const auto refusedRow = [&] {
        const int number = plan.rowNumbers.value(at);
        if (number <= 0) throw;
        const bool customerRow = plan.rows[at].customerOnly;
        throw ImportRowFailure(number, std::current_exception(),
                               plan.ownExport ? (customerRow ? plan.customersSheet : plan.debtsSheet) : QString());
    };
    // The app's own export lists every customer once, its debts after: each
    // customer of the file is one customer of the ledger, found by its phone
    // or, without one, by its name among the stored customers without a
    // phone (the n-th of a name the n-th stored), else made. Its debts then
    // go to that customer, known by their name and phone keys; the file's
    // plan gives a debt only when its name (and phone) name one customer.
    QHash<std::pair<QString, QString>, QString> fileCustomers;
    QHash<QString, int> phonelessSeen;
    const auto fileKeyOf = [](const ImportRow& row) {
        return std::pair(import_rules::nameKey(row.customerName),
                         import_rules::phoneKey(import_rules::importPhone(row.phone)));
    };
    // A customer of the file whose debts the shop already has (known by
    // their numbers) is that debt's customer, whatever its name or phone is
    // now.
    QHash<std::pair<QString, QString>, QString> ownersByNumber;
    if (plan.ownExport) {
        for (const QList<ImportRow>* rows : {&plan.rows, &plan.settledDebts}) {
            for (const ImportRow& row : *rows) {
                if (row.customerOnly || !row.number) continue;
                if (const auto owner = numbered.ownerOf(row, writes.dayOf(row.debtDate).text)) {
                    ownersByNumber.insert(fileKeyOf(row), *owner);
                }
            }
        }
    }
    const auto wasStored = [&touched](const QString& id) {
        const auto it = touched.find(id);
        return it == touched.end() || it->second.existing;
    };
    const auto ownExportCustomer = [&](const ImportRow& row, const std::optional<QString>& phone,
                                       const std::pair<QString, QString>& fileKey) {
        if (const auto owner = ownersByNumber.constFind(fileKey); owner != ownersByNumber.cend()) {
            return std::optional(*owner);
        }
        if (!import_rules::phoneKey(phone).isEmpty()) return index.findByPhone(phone);
        const QString key = import_rules::nameKey(row.customerName);
        const int seen = phonelessSeen[key]++;
        const QStringList stored = index.phoneless(key);
        if (seen < stored.size()) return std::optional(stored[seen]);
        // As any file's row: the one customer of the name, when the ledger
        // held it before this import.
        if (seen == 0 && stored.isEmpty()) {
            if (std::optional<QString> id = index.find(row.customerName, std::nullopt); id && wasStored(*id)) {
                return id;
            }
        }
        return std::optional<QString>();
    };
    for (; at < plan.rows.size(); ++at) {
        if ((at & 1023) == 0) stopIfCancelled();
        const ImportRow& row = plan.rows[at];
        // A debt the shop already has by its number adds nothing, and finds
        // or makes no customer.
        if (!row.customerOnly && row.number && numbered.ownerOf(row, writes.dayOf(row.debtDate).text)) {
            ++result.duplicates;
            continue;
        }
        const FileCustomer named{row.customerName, row.phone};
        QString customerId;
        Touched* customer = nullptr;
        const bool fileCustomer = plan.ownExport && row.customerOnly;
        if (const auto hit = fileCustomer ? found.cend() : found.constFind(named);
            hit != found.cend() && hit->made == result.newCustomers) {
            customerId = hit->id;
            customer = hit->customer;
        } else {
            const std::optional<QString> phone = import_rules::importPhone(row.phone);
            const std::pair<QString, QString> fileKey(import_rules::nameKey(row.customerName),
                                                      import_rules::phoneKey(phone));
            std::optional<QString> known;
            if (fileCustomer) {
                known = ownExportCustomer(row, phone, fileKey);
            } else if (const auto it = plan.ownExport ? fileCustomers.constFind(fileKey) : fileCustomers.cend();
                       it != fileCustomers.cend()) {
                known = *it;
            } else {
                known = index.find(row.customerName, phone);
            }
            if (fileCustomer && known) fileCustomers.insert(fileKey, *known);
            if (const std::optional<QString> id = known) {
                auto it = touched.find(*id);
                if (it == touched.end()) {
                    it = touched.emplace(*id, Touched()).first;
                    it->second.id = &it->first;
                    writes.loadStored(*id, it->second, keys);
                }
                customerId = *id;
                customer = &it->second;
                if (!fileCustomer) found.insert(named, {customerId, customer, result.newCustomers});
            } else {
                try {
                    customerId = writes.addCustomer(row, phone);
                } catch (...) {
                    refusedRow();
                }
                if (fileCustomer) fileCustomers.insert(fileKey, customerId);
                index.add(customerId, row.customerName, phone);
                const auto made = touched.emplace(customerId, Touched()).first;
                made->second.id = &made->first;
                customer = &made->second;
                ++result.newCustomers;
            }
        }
        if (row.customerOnly) continue;
        const Day day = writes.dayOf(row.debtDate);
        // A debt of the app's own export is held by the ledger that made it
        // at its full amount, whatever was paid on it since; a ledger that
        // took it in before holds it at what was left of it then.
        if (row.fullAmount &&
            keys.contains({customer, *row.fullAmount, day.text, row.description.value_or(QString())})) {
            ++result.duplicates;
            continue;
        }
        // One look-up: a key already there leaves the set as it was.
        const qsizetype keysBefore = keys.size();
        keys.insert({customer, row.amount, day.text, row.description.value_or(QString())});
        if (keys.size() == keysBefore) {
            ++result.duplicates;
            continue;
        }
        try {
            writes.addDebt(*customer, row, day);
        } catch (...) {
            refusedRow();
        }
        if (!customer->hasNewDebts) withNewDebts.append(customerId);
        customer->hasNewDebts = true;
        if (customer->existing && !customer->queuedForAllocation) {
            customer->queuedForAllocation = true;
            toAllocate.append(customerId);
        }
        ++result.debts;
        if (decided) {
            const std::optional<qint64> total = checkedAdd(decided->total, row.amount);
            if (!total) throw AmountTooLargeException();
            decided->total = *total;
        }
    }
    if (decided) {
        decided->debts = result.debts;
        decided->customers = int(touched.size());
        decided->newCustomers = result.newCustomers;
        return result;
    }
    // Every row is decided: nothing reads the debts again before finish().
    bulk->setIndicesAsideFor(result.debts);
    writes.writeAll();
    bulk->finish({dao.shopId(), withNewDebts, writes.debtDays(), writes.dueDays()});
    for (const QString& customerId : toAllocate) dao.recomputeAllocations(c, customerId);
    // What the import built is some hundreds of thousands of small blocks:
    // they are freed on a pool thread while the worker commits.
    (void)QtConcurrent::run([memory = std::move(memory)]() mutable { memory.reset(); });
    return result;
}

}  // namespace borvik
