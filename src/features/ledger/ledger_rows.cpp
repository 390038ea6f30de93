/*
 * Supplies the rows of the ledger's lists: debts with customer names kept beside them, and
 * payments or a customer's history flattened into day headers and entries. `paymentRows` and
 * `activityRows` make the flat rows that `DayRowsModel` presents. In both models the key tells
 * which row it is, and `sameShown` tells whether two versions of it look alike.
 */
#include "features/ledger/ledger_rows.h"

#include "core/utils/app_date.h"

namespace borvik {

QVariant DebtsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Debt& debt = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return debt.description.value_or(QString());
    }
    if (role == customerNameRole) {
        // A name that is not at hand gives an invalid variant and not an empty string, so a view
        // can tell the two apart.
        const auto name = nameOf(debt);
        return name ? QVariant(*name) : QVariant();
    }
    return {};
}

void DebtsModel::setNames(const QHash<QString, QString>& names) {
    if (names == m_names) return;
    m_names = names;
    // A name may have changed for any row, so the whole range is signalled. An empty list is left
    // out because its last row would be -1.
    if (!m_rows.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0));
}

std::optional<QString> DebtsModel::nameOf(const Debt& debt) const {
    const auto it = m_names.constFind(debt.customerId);
    return it == m_names.cend() ? std::nullopt : std::optional<QString>(*it);
}

bool DebtsModel::sameShown(const Debt& a, const Debt& b) const {
    return a.amount == b.amount && a.remaining == b.remaining && a.status == b.status &&
           a.description == b.description && a.debtDate == b.debtDate && a.dueDate == b.dueDate &&
           a.number == b.number && a.kind == b.kind && a.customerId == b.customerId;
}

// The prefix keeps the kinds apart: a payment and a debt that both have the id "7" become "p:7"
// and "d:7". A header has no id and is known by its day, so a list may hold only one header for
// each day.
QString DayRow::key() const {
    if (payment) return QStringLiteral("p:") + payment->payment.id;
    if (debt) return QStringLiteral("d:") + debt->id;
    return QStringLiteral("h:") + dayKey(day);
}

QList<DayRow> paymentRows(const QList<PaymentDayGroup>& groups) {
    QList<DayRow> rows;
    for (const PaymentDayGroup& group : groups) {
        // The header carries the group's total; the entries below it carry 0, as their amount is
        // in the payment itself.
        rows.append({group.day, group.total(), std::nullopt, std::nullopt});
        for (const PaymentListItem& item : group.items) rows.append({group.day, 0, item, std::nullopt});
    }
    return rows;
}

QList<DayRow> activityRows(const QList<ActivityEntry>& activity) {
    // Entries of one day gather under the first header of that day.
    QList<QDate> days;
    QHash<QDate, QList<DayRow>> byDay;
    for (const ActivityEntry& entry : activity) {
        const QDate day = entry.date();
        // Has to be asked before `byDay[day]` below creates the entry. Entries of the 5th, 4th and
        // 5th leave `days` as 5th, 4th, and both entries of the 5th end up under the one header.
        if (!byDay.contains(day)) days.append(day);
        DayRow row{day, 0, std::nullopt, std::nullopt};
        if (const DebtActivity* debt = entry.debt()) row.debt = debt->debt;
        // The second field stays empty: the history belongs to one customer, so the entry need not
        // name them.
        if (const PaymentActivity* payment = entry.payment()) row.payment = PaymentListItem{payment->payment, {}};
        byDay[day].append(row);
    }
    QList<DayRow> rows;
    for (const QDate& day : days) {
        // History headers keep a total of 0, since a day here can mix debts and payments.
        rows.append({day, 0, std::nullopt, std::nullopt});
        rows.append(byDay.value(day));
    }
    return rows;
}

QVariant DayRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const DayRow& row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (row.payment) return row.payment->customerName;
        if (row.debt) return row.debt->description.value_or(QString());
        return dayKey(row.day);
    }
    return {};
}

Qt::ItemFlags DayRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return Qt::NoItemFlags;
    // Headers can be neither selected nor opened; the keyboard skips them.
    return m_rows.at(index.row()).isHeader() ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool DayRowsModel::sameShown(const DayRow& a, const DayRow& b) const {
    if (a.dayTotal != b.dayTotal) return false;
    if (a.payment && b.payment) {
        return a.payment->customerName == b.payment->customerName && a.payment->payment.amount == b.payment->payment.amount &&
               a.payment->payment.note == b.payment->payment.note && a.payment->payment.method == b.payment->payment.method;
    }
    if (a.debt && b.debt) return a.debt->amount == b.debt->amount && a.debt->debtDate == b.debt->debtDate;
    // Two headers end up here and count as alike once their totals match. Their day needs no
    // comparison because it is part of the key.
    return a.isHeader() == b.isHeader();
}

}  // namespace borvik

#include "moc_ledger_rows.cpp"
