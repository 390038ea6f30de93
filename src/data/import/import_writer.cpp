#include "data/import/import_writer.h"

#include "core/utils/app_date.h"
#include "core/utils/phone.h"
#include "data/local/app_database.h"
#include "data/local/connection.h"
#include "data/local/ledger_dao.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <cmath>

namespace borvik {

namespace {

const char* const kCustomersSql =
    "SELECT id, full_name, phone FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL";

// A live debt of the customer with the same amount, day and description
// (a missing description counts as empty); cancelled debts count.
const char* const kDuplicateSql = R"(
SELECT EXISTS(SELECT 1 FROM debts
              WHERE customer_id = ?1 AND deleted_at IS NULL AND amount = ?2 AND debt_date = ?3
                AND COALESCE(description, '') = ?4))";

class CustomerIndex {
public:
    void load(const LedgerDao& dao, Connection& c) {
        c.forEachRow(QString::fromUtf8(kCustomersSql), {dao.shopId()}, [&](const RowView& row) {
            add(row.text(0), row.text(1), row.isNull(2) ? std::nullopt : std::optional(row.text(2)));
        });
    }

    void add(const QString& id, const QString& name, const std::optional<QString>& phone) {
        const QString key = import_rules::phoneKey(phone);
        if (!key.isEmpty() && !m_byPhone.contains(key)) m_byPhone.insert(key, id);
        m_byName[import_rules::nameKey(name)].append(id);
    }

    std::optional<QString> find(const QString& name, const std::optional<QString>& phone) const {
        const QString key = import_rules::phoneKey(phone);
        if (!key.isEmpty()) {
            const auto it = m_byPhone.constFind(key);
            if (it != m_byPhone.cend()) return *it;
        }
        const auto named = m_byName.constFind(import_rules::nameKey(name));
        if (named != m_byName.cend() && named->size() == 1) return named->first();
        return std::nullopt;
    }

private:
    QHash<QString, QString> m_byPhone;
    QHash<QString, QStringList> m_byName;
};

}  // namespace

namespace import_rules {

QString phoneKey(const std::optional<QString>& phone) {
    if (!phone) return {};
    const QString digits = asciiDigits(*phone);
    return digits.size() > 8 ? digits.right(9) : QString();
}

QString nameKey(const QString& name) {
    QString s = name.toLower();
    QString kept;
    kept.reserve(s.size());
    bool inRun = false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == 0x2019 || u == 0x2018 || u == 0x02BB || u == 0x02BC || u == u'`' || u == u'\'') continue;
        if (sheet::isWhite(u)) {
            inRun = true;
            continue;
        }
        if (inRun && !kept.isEmpty()) kept += u' ';
        inRun = false;
        kept += c;
    }
    return kept;
}

std::optional<QString> importPhone(const std::optional<QString>& cell) {
    if (!cell) return std::nullopt;
    QString text = sheet::trimWhite(*cell);
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    if (text.contains(u'e', Qt::CaseInsensitive) && number.match(text).hasMatch()) {
        const double value = text.toDouble();
        // A phone has at most 15 digits; anything longer is no phone.
        if (std::isfinite(value) && std::fabs(value) < 1e15) text = QString::number(value, 'f', 0);
    }
    const QString digits = asciiDigits(text);
    if (digits.size() <= 8) return std::nullopt;
    return normalizePhone(digits);
}

}  // namespace import_rules

ImportWriter::ImportWriter(std::shared_ptr<const LedgerDao> dao) : m_dao(std::move(dao)) {}

QFuture<ImportResult> ImportWriter::write(const ImportPlan& plan) const {
    return m_dao->db().transaction([dao = m_dao, plan](Connection& c) { return write(*dao, c, plan); });
}

ImportResult ImportWriter::write(const LedgerDao& dao, Connection& c, const ImportPlan& plan) {
    ImportResult result;
    CustomerIndex index;
    index.load(dao, c);
    // Customers with new debts, in the order first seen: each gets one
    // allocation pass at the end instead of one per row.
    QStringList touched;
    QSet<QString> seen;
    for (const ImportRow& row : plan.rows) {
        const std::optional<QString> phone = import_rules::importPhone(row.phone);
        std::optional<QString> customerId = index.find(row.customerName, phone);
        if (!customerId) {
            const Customer created =
                LocalCustomerRepository::create(dao, c, row.customerName, phone, std::nullopt, std::nullopt, true);
            index.add(created.id, row.customerName, phone);
            customerId = created.id;
            ++result.newCustomers;
        } else {
            bool duplicate = false;
            c.forEachRow(QString::fromUtf8(kDuplicateSql),
                         {*customerId, row.amount, dayKey(row.debtDate), row.description.value_or(QString())},
                         [&](const RowView& r) { duplicate = r.integer(0) != 0; });
            if (duplicate) {
                ++result.duplicates;
                continue;
            }
        }
        DebtRepository::NewDebt debt;
        debt.amount = row.amount;
        debt.customerId = *customerId;
        debt.debtDate = row.debtDate;
        debt.description = row.description;
        debt.dueDate = row.dueDate;
        debt.kind = row.kind;
        LocalDebtRepository::insertNew(dao, c, debt, false);
        if (!seen.contains(*customerId)) {
            seen.insert(*customerId);
            touched.append(*customerId);
        }
        ++result.debts;
    }
    for (const QString& customerId : touched) dao.recomputeAllocations(c, customerId);
    return result;
}

}  // namespace borvik
