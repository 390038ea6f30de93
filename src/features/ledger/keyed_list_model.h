#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <algorithm>

namespace borvik {

/**
 * A list model whose rows are replaced by whole query results and merged in
 * place by key: rows that left are removed, rows that stay keep their
 * persistent indexes (selection, current row) through a reorder, new rows are
 * inserted where they belong, and a kept row that changed only repaints. A
 * view over it therefore keeps its selection and scroll position when one
 * record changes.
 *
 * @code
 *   class DebtsModel : public KeyedListModel<Debt> {
 *       QString keyOf(const Debt& d) const override { return d.id; }
 *       bool sameShown(const Debt& a, const Debt& b) const override { ... }
 *   };
 *   model->setRows(debts);
 * @endcode
 */
template <class Row>
class KeyedListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns(); }

    const Row& item(int row) const { return m_rows.at(row); }
    const QList<Row>& rows() const { return m_rows; }
    int rowOf(const QString& key) const {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (keyOf(m_rows[i]) == key) return i;
        }
        return -1;
    }

    void setRows(const QList<Row>& rows) {
        if (m_rows.isEmpty() || rows.isEmpty()) {
            // Nothing shown or nothing left: no selection to keep, so the
            // first fill of a long list skips the merge.
            if (m_rows.isEmpty() && rows.isEmpty()) return;
            this->beginResetModel();
            m_rows = rows;
            this->endResetModel();
            return;
        }
        QHash<QString, int> wanted;
        wanted.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i) wanted.insert(keyOf(rows[i]), i);

        // 1. Rows that left go, in runs from the bottom.
        for (int i = int(m_rows.size()) - 1; i >= 0;) {
            if (wanted.contains(keyOf(m_rows[i]))) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !wanted.contains(keyOf(m_rows[first - 1]))) --first;
            this->beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            this->endRemoveRows();
            i = first - 1;
        }

        // 2. The rows that stay take their new relative order; persistent
        //    indexes move with them.
        bool ordered = true;
        for (int i = 1; i < m_rows.size() && ordered; ++i) {
            ordered = wanted.value(keyOf(m_rows[i - 1])) < wanted.value(keyOf(m_rows[i]));
        }
        if (!ordered) {
            Q_EMIT this->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            const QModelIndexList before = this->persistentIndexList();
            QList<Row> sorted = m_rows;
            std::stable_sort(sorted.begin(), sorted.end(), [&](const Row& a, const Row& b) {
                return wanted.value(keyOf(a)) < wanted.value(keyOf(b));
            });
            QHash<QString, int> newRow;
            for (int i = 0; i < sorted.size(); ++i) newRow.insert(keyOf(sorted[i]), i);
            QModelIndexList after;
            after.reserve(before.size());
            for (const QModelIndex& index : before) {
                after.append(this->createIndex(newRow.value(keyOf(m_rows[index.row()])), index.column()));
            }
            m_rows = std::move(sorted);
            this->changePersistentIndexList(before, after);
            Q_EMIT this->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        }

        // 3. The kept rows are now the wanted order without the new ones: new
        //    rows come in, in runs, at their places; changed kept rows repaint.
        QSet<QString> kept;
        kept.reserve(m_rows.size());
        for (const Row& row : m_rows) kept.insert(keyOf(row));
        for (int i = 0; i < rows.size(); ++i) {
            if (kept.contains(keyOf(rows[i]))) {
                const bool changed = !sameShown(m_rows[i], rows[i]);
                m_rows[i] = rows[i];
                if (changed) Q_EMIT this->dataChanged(this->index(i, 0), this->index(i, columns() - 1));
                continue;
            }
            int last = i;
            while (last + 1 < rows.size() && !kept.contains(keyOf(rows[last + 1]))) ++last;
            this->beginInsertRows({}, i, last);
            for (int k = i; k <= last; ++k) m_rows.insert(k, rows[k]);
            this->endInsertRows();
            i = last;
        }
    }

protected:
    virtual QString keyOf(const Row& row) const = 0;
    virtual bool sameShown(const Row& a, const Row& b) const = 0;
    virtual int columns() const { return 1; }

    QList<Row> m_rows;
};

}  // namespace borvik
