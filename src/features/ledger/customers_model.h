#pragma once

#include "domain/entities/customer.h"

#include "features/ledger/keyed_list_model.h"

namespace borvik {

/**
 * The customers list as a table model: one row per customer, the columns of
 * the desktop table. A new result of the watched query is merged in place:
 * rows are matched by customer id, so a change to one customer updates that
 * row alone and the view keeps its selection and scroll position.
 *
 * @code
 *   auto* model = new CustomersModel(this);
 *   model->setRows(items);                       // each new query result
 *   const CustomerListItem& row = model->item(index.row());
 * @endcode
 */
class CustomersModel : public KeyedListModel<CustomerListItem> {
    Q_OBJECT
public:
    enum Column { nameColumn, phoneColumn, balanceColumn, lastDebtColumn, lastPaymentColumn, columnCount_ };
    enum Role { idRole = Qt::UserRole + 1, balanceRole, phoneRole, lastActivityRole, dayRole };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Re-reads header texts after a language change.
    void retranslate();

protected:
    QString keyOf(const CustomerListItem& row) const override { return row.customer.id; }
    bool sameShown(const CustomerListItem& a, const CustomerListItem& b) const override;
    int columns() const override { return columnCount_; }
};

}  // namespace borvik
