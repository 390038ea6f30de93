#pragma once

// Values by row id for matching one query's rows against another's in
// memory: open addressing over one array of slots and the ids' bytes in one
// buffer, so that a look-up touches one slot and its bytes instead of a chain
// of nodes, and adding an id allocates nothing of its own.

#include "data/local/connection.h"

#include <QHashFunctions>

#include <string>
#include <string_view>
#include <vector>

namespace borvik {

// The column's text as UTF-8 bytes, valid until the row's next step.
inline std::string_view utf8At(const RowView& row, int column) {
    const QUtf8StringView text = row.utf8(column);
    return {reinterpret_cast<const char*>(text.data()), size_t(text.size())};
}

template <class Value>
class IdIndex {
public:
    void add(std::string_view id, const Value& value) {
        m_slots.push_back({hashOf(id), quint32(m_bytes.size()), quint32(id.size()), value});
        m_bytes.append(id);
    }

    // After the last add and before the first find: spreads the slots over a
    // table at most half full.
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

    const Value* find(std::string_view id) const {
        if (m_slots.empty()) return nullptr;
        const size_t hash = hashOf(id);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask; m_slots[at].hash != 0; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.hash == hash && std::string_view(m_bytes).substr(slot.from, slot.size) == id) return &slot.value;
        }
        return nullptr;
    }

    bool empty() const { return m_slots.empty(); }

private:
    struct Slot {
        size_t hash = 0;  // 0: an empty slot
        quint32 from = 0;
        quint32 size = 0;
        Value value{};
    };
    static size_t hashOf(std::string_view id) { return qHashBits(id.data(), id.size()) | 1; }

    std::vector<Slot> m_slots;
    std::string m_bytes;
};

}  // namespace borvik
