#pragma once

#include "domain/entities/reminder.h"

#include <QAbstractListModel>
#include <QRect>

namespace borvik {

// The reminder sections as rows: each non-empty section's header, then its
// entries. Painted by ReminderRowDelegate.
class ReminderRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        ReminderGroup group = ReminderGroup::overdue;
        int section = 0;       // index into sections()
        int item = -1;         // -1 for the section's header
    };

    using QAbstractListModel::QAbstractListModel;

    void setSections(const QList<ReminderSection>& sections);
    const QList<ReminderSection>& sections() const { return m_sections; }
    bool isEmpty() const { return m_rows.isEmpty(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const Row& row(int index) const { return m_rows[index]; }
    bool isHeader(int index) const { return m_rows[index].item < 0; }
    const DueDebt& item(int index) const;

private:
    QList<ReminderSection> m_sections;
    QList<Row> m_rows;
};

// The three actions under an entry, in order: message, payment, due date.
enum class ReminderAction { message, payment, extend };

// An entry's action buttons, as painted and as clicked: the same rectangles.
QRect reminderActionRect(const QRect& rowRect, ReminderAction action);

}  // namespace borvik
