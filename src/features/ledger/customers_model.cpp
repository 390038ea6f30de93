/*
 * Serves customer rows to Qt views: cell text, raw values for sorting or custom drawing, alignment
 * and header titles. The rows come from the base class, whose setRows merges each new result and
 * asks sameShown whether a kept row needs repainting. Columns from balanceColumn on are
 * right-aligned, in cells and headers alike, so the order of the Column enum matters.
 */
#include "features/ledger/customers_model.h"

#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"


namespace borvik {

// Compares what data() can return, apart from the id, which already matches because rows are
// paired by it. lastActivity has no column but counts, since lastActivityRole exposes it. A field
// newly served by data() must be added here, or setRows stores the new value without emitting
// dataChanged.
bool CustomersModel::sameShown(const CustomerListItem& a, const CustomerListItem& b) const {
    return a.customer.fullName == b.customer.fullName && a.customer.phone == b.customer.phone &&
           a.customer.isArchived == b.customer.isArchived && a.balance == b.balance &&
           a.lastActivity == b.lastActivity && a.lastDebtDay == b.lastDebtDay && a.lastPaymentDay == b.lastPaymentDay;
}

namespace {

// A missing day becomes an invalid QVariant, not a null QDate, so the cell stays empty.
QVariant dayValue(const std::optional<QDate>& day) {
    return day ? QVariant(*day) : QVariant();
}

}  // namespace

QVariant CustomersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const CustomerListItem& row = m_rows.at(index.row());
    switch (role) {
    case idRole: return row.customer.id;
    case balanceRole: return row.balance;
    case phoneRole: return row.customer.phone.value_or(QString());
    case lastActivityRole: return row.lastActivity;
    // The date depends on the column here, unlike the roles above, which give the same value
    // anywhere in the row.
    case dayRole:
        if (index.column() == lastDebtColumn) return dayValue(row.lastDebtDay);
        if (index.column() == lastPaymentColumn) return dayValue(row.lastPaymentDay);
        return {};
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case nameColumn: return row.customer.fullName;
        case phoneColumn: return row.customer.phone.value_or(QString());
        case balanceColumn: return row.balance;
        case lastDebtColumn: return dayValue(row.lastDebtDay);
        case lastPaymentColumn: return dayValue(row.lastPaymentDay);
        }
        return {};
    case Qt::TextAlignmentRole:
        return index.column() >= balanceColumn ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                               : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default: return {};
    }
}

QVariant CustomersModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole) {
        return section >= balanceColumn ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) return {};
    namespace t = texts::ledger;
    switch (section) {
    case nameColumn: return t::fullName();
    case phoneColumn: return t::phone();
    case balanceColumn: return t::balance();
    case lastDebtColumn: return t::lastCredit();
    case lastPaymentColumn: return t::lastPayment();
    }
    return {};
}

// No titles are stored: the signal makes views call headerData again, which fetches the texts
// anew.
void CustomersModel::retranslate() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
}

}  // namespace borvik

#include "moc_customers_model.cpp"
