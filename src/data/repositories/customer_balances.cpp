#include "data/repositories/customer_balances.h"

#include "core/utils/checked_math.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace borvik {

QHash<QString, qint64> customerBalances(Connection& c) {
    QHash<QString, qint64> balances;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals"), {},
                 [&](const RowView& row) { balances.insert(row.text(0), saturatingSub(row.integer(1), row.integer(2))); });
    return balances;
}

namespace {

struct IdHash {
    using is_transparent = void;
    size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
};

std::string_view utf8At(const RowView& row, int column) {
    const QUtf8StringView text = row.utf8(column);
    return {reinterpret_cast<const char*>(text.data()), size_t(text.size())};
}

}  // namespace

void forEachDebtor(Connection& c, const QString& shopId,
                   const std::function<void(const RowView& row, qint64 balance)>& visit) {
    // A clamped difference is above zero exactly when the debts' total is
    // above the payments' total, so SQL picks the rows without computing it.
    std::unordered_map<std::string, qint64, IdHash, std::equal_to<>> owing;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals "
                                "WHERE debt_total > paid_total"),
                 {}, [&](const RowView& row) {
                     owing.emplace(utf8At(row, 0), saturatingSub(row.integer(1), row.integer(2)));
                 });
    if (owing.empty()) return;
    c.forEachRow(QStringLiteral("SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL"),
                 {shopId}, [&](const RowView& row) {
                     const auto it = owing.find(utf8At(row, 0));
                     if (it != owing.end()) visit(row, it->second);
                 });
}

}  // namespace borvik
