#pragma once

#include "domain/entities/activity_entry.h"
#include "domain/entities/debt.h"
#include "domain/entities/payment.h"
#include "features/ledger/keyed_list_model.h"

#include <QDate>
#include <QHash>

#include <optional>

namespace borvik {

// The debts of a list, with the customers' names when they are at hand.
class DebtsModel : public KeyedListModel<Debt> {
    Q_OBJECT
public:
    enum Role { customerNameRole = Qt::UserRole + 1 };
    using KeyedListModel::KeyedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Empty hides the names.
    void setNames(const QHash<QString, QString>& names);
    std::optional<QString> nameOf(const Debt& debt) const;

protected:
    QString keyOf(const Debt& debt) const override { return debt.id; }
    bool sameShown(const Debt& a, const Debt& b) const override;

private:
    QHash<QString, QString> m_names;
};

// One line of a day-grouped list: the day's header band, or one entry under it.
struct DayRow {
    QDate day;
    qint64 dayTotal = 0;  // headers only
    std::optional<PaymentListItem> payment;
    std::optional<Debt> debt;  // history only

    bool isHeader() const { return !payment && !debt; }
    QString key() const;
};

// Payments grouped by day, and a customer's history (debts that are not
// cancelled and payments), flattened into header and entry rows.
QList<DayRow> paymentRows(const QList<PaymentDayGroup>& groups);
// Groups come in the order in which their days first occur.
QList<DayRow> activityRows(const QList<ActivityEntry>& activity);

class DayRowsModel : public KeyedListModel<DayRow> {
    Q_OBJECT
public:
    using KeyedListModel::KeyedListModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

protected:
    QString keyOf(const DayRow& row) const override { return row.key(); }
    bool sameShown(const DayRow& a, const DayRow& b) const override;
};

}  // namespace borvik
