#include "data/repositories/customer_balances.h"

#include "core/utils/checked_math.h"

#include <string>
#include <string_view>
#include <vector>

#include <QHashFunctions>

namespace borvik {

QHash<QString, qint64> customerBalances(Connection& c) {
    QHash<QString, qint64> balances;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals"), {},
                 [&](const RowView& row) { balances.insert(row.text(0), saturatingSub(row.integer(1), row.integer(2))); });
    return balances;
}

namespace {

std::string_view utf8At(const RowView& row, int column) {
    const QUtf8StringView text = row.utf8(column);
    return {reinterpret_cast<const char*>(text.data()), size_t(text.size())};
}

// The owing customers' balances by id: open addressing over one array of
// slots, the ids' bytes in one buffer, so that a look-up touches one slot and
// its bytes instead of a chain of nodes.
class OwingIndex {
public:
    void add(std::string_view id, qint64 balance) {
        m_slots.push_back({hashOf(id), quint32(m_bytes.size()), quint32(id.size()), balance});
        m_bytes.append(id);
    }

    // After the last add: spreads the slots over a table at most half full.
    void seal() {
        size_t size = 2;
        while (size < m_slots.size() * 2) size *= 2;
        std::vector<Slot> table(size);
        for (const Slot& slot : m_slots) {
            size_t at = slot.hash & (size - 1);
            while (table[at].hash != 0) at = (at + 1) & (size - 1);
            table[at] = slot;
        }
        m_slots = std::move(table);
    }

    const qint64* find(std::string_view id) const {
        if (m_slots.empty()) return nullptr;
        const size_t hash = hashOf(id);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask; m_slots[at].hash != 0; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.hash == hash && std::string_view(m_bytes).substr(slot.from, slot.size) == id) return &slot.balance;
        }
        return nullptr;
    }

    bool empty() const { return m_bytes.empty() && m_slots.empty(); }

private:
    struct Slot {
        size_t hash = 0;  // 0: an empty slot
        quint32 from = 0;
        quint32 size = 0;
        qint64 balance = 0;
    };
    static size_t hashOf(std::string_view id) { return qHashBits(id.data(), id.size()) | 1; }

    std::vector<Slot> m_slots;
    std::string m_bytes;
};

}  // namespace

void forEachDebtor(Connection& c, const QString& shopId,
                   const std::function<void(const RowView& row, qint64 balance)>& visit) {
    // A clamped difference is above zero exactly when the debts' total is
    // above the payments' total, so SQL picks the rows without computing it.
    OwingIndex owing;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total FROM customer_totals "
                                "WHERE debt_total > paid_total"),
                 {}, [&](const RowView& row) {
                     owing.add(utf8At(row, 0), saturatingSub(row.integer(1), row.integer(2)));
                 });
    if (owing.empty()) return;
    owing.seal();
    c.forEachRow(QStringLiteral("SELECT id, full_name FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL"),
                 {shopId}, [&](const RowView& row) {
                     if (const qint64* balance = owing.find(utf8At(row, 0))) visit(row, *balance);
                 });
}

}  // namespace borvik
