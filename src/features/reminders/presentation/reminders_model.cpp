/*
 * Flattens the reminder sections into one list of header and entry rows, and gives the rectangles
 * of an entry's buttons. A row holds only indexes into m_sections, so both lists are replaced
 * together inside one model reset.
 */
#include "features/reminders/presentation/reminders_model.h"

namespace borvik {

// Empty sections get no header but keep their index: sizes 0, 2 and 1 give five rows, the first
// pointing at section 1.
void ReminderRowsModel::setSections(const QList<ReminderSection>& sections) {
    beginResetModel();
    m_sections = sections;
    m_rows.clear();
    for (int s = 0; s < m_sections.size(); ++s) {
        const ReminderSection& section = m_sections[s];
        if (section.items.isEmpty()) continue;
        m_rows.append({section.group, s, -1});
        for (int i = 0; i < section.items.size(); ++i) m_rows.append({section.group, s, i});
    }
    endResetModel();
}

int ReminderRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant ReminderRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const Row& r = m_rows[index.row()];
        return r.item < 0 ? QVariant() : QVariant(item(index.row()).customerName);
    }
    return {};
}

Qt::ItemFlags ReminderRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return isHeader(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// For entry rows only: a header's item is -1, so callers ask isHeader() first.
const DueDebt& ReminderRowsModel::item(int index) const {
    const Row& r = m_rows[index];
    return m_sections[r.section].items[r.item];
}

// For a 104 high row at (0, 0), bottom() is 103, so y is 65 and x is 70, 214 and 358.
QRect reminderActionRect(const QRect& rowRect, ReminderAction action) {
    constexpr int width = 136, height = 30, gap = 8, left = 70;  // under the name, past the avatar
    const int x = rowRect.left() + left + int(action) * (width + gap);
    return QRect(x, rowRect.bottom() - height - 8, width, height);
}

}  // namespace borvik

#include "moc_reminders_model.cpp"
