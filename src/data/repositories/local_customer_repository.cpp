/*
 * Reads and writes the customers of one shop through a shared LedgerDao. Lookups and watches
 * mostly pass straight to the DAO, while writes run as a transaction job: check the phone, store
 * the row, add an audit entry, queue a sync entry, then read the row back as the result. The
 * static overloads do the same work on a connection the caller already holds, and the member
 * versions wrap that work in a transaction. A failed check throws out of the job, and the
 * exception carries the reason to the caller.
 */
#include "data/repositories/local_customer_repository.h"

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"

namespace borvik {

namespace {

// The unary plus keeps SQLite from using an index on shop_id for this term, so the search is led
// by customer_id, which matches far fewer rows. The shop is still checked on the rows found.
const QString kCustomerPayments = QStringLiteral(
    "SELECT * FROM payments WHERE customer_id = ?1 AND +shop_id = ?2 AND deleted_at IS NULL "
    "ORDER BY payment_date DESC");

// Tags are stored as one JSON array in a text column: the tags a and b become ["a","b"], and an
// empty list becomes []. The JSON writer escapes quotes, so a tag may contain quotes or commas.
QString tagsJson(const QStringList& tags) {
    nlohmann::json array = nlohmann::json::array();
    for (const QString& tag : tags) array.push_back(tag.toStdString());
    return QString::fromStdString(array.dump());
}

// A missing or empty phone is not checked, so any number of customers can be without one.
bool mustCheckPhone(const std::optional<QString>& phone, bool allowDuplicatePhone) {
    return !allowDuplicatePhone && phone && !phone->isEmpty();
}

// The update of a customer inside the caller's transaction.
Customer updateIn(const LedgerDao& dao, Connection& c, const Customer& customer, bool allowDuplicatePhone) {
    // The customer's own id is passed as the exception; otherwise saving a customer with an
    // unchanged phone would collide with itself.
    if (mustCheckPhone(customer.phone, allowDuplicatePhone) && dao.phoneTaken(c, *customer.phone, customer.id)) {
        throw CustomerPhoneExistsException();
    }
    // Must be read before the write below, because the audit entry needs the old values.
    const std::optional<Customer> stored = dao.findCustomer(c, customer.id);
    if (!stored) throw CustomerNotFoundException();

    const QDateTime now = Clock::nowUtc();
    const CustomersTable& table = dao.db().customers();
    // The editable columns are all taken from the caller's object, so pass a complete customer,
    // not just the changed fields.
    CustomersCompanion row;
    row.fullName = customer.fullName.trimmed();
    row.phone = customer.phone;
    row.address = customer.address;
    row.note = customer.note;
    row.isArchived = customer.isArchived;
    row.creditLimit = customer.creditLimit;
    row.tags = tagsJson(customer.tags);
    LedgerDao::writeChange(c, table, customer.id, row, now);

    // Both sides of the diff come from auditSnapshot, so they have the same keys and differ only
    // in values.
    const nlohmann::ordered_json before = LocalCustomerRepository::auditSnapshot(*stored);
    dao.writeAudit(c, QStringLiteral("customer"), customer.id, QStringLiteral("update"), before,
                   LedgerDao::diffMaps(before, LocalCustomerRepository::auditSnapshot(customer)));
    dao.enqueueSync(c, customer.id, QStringLiteral("update"), QStringLiteral("customers"));

    // Reading back returns what was stored, such as the trimmed name, rather than the caller's
    // object.
    std::optional<Customer> saved = dao.findCustomer(c, customer.id);
    if (!saved) throw CustomerNotFoundException();
    return *saved;
}

}  // namespace

LocalCustomerRepository::LocalCustomerRepository(std::shared_ptr<const LedgerDao> dao)
    : LocalRepositoryBase(std::move(dao)) {}

Customer LocalCustomerRepository::update(const LedgerDao& dao, Connection& c, const Customer& customer,
                                         bool allowDuplicatePhone) {
    return updateIn(dao, c, customer, allowDuplicatePhone);
}

nlohmann::ordered_json LocalCustomerRepository::auditSnapshot(const Customer& customer) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    map["full_name"] = text(customer.fullName);
    map["phone"] = text(customer.phone);
    map["address"] = text(customer.address);
    map["note"] = text(customer.note);
    map["is_archived"] = customer.isArchived;
    // No limit is written as an explicit null, so the key is present in both snapshots and setting
    // or removing a limit shows up as a change of value.
    map["credit_limit"] = customer.creditLimit ? nlohmann::ordered_json(*customer.creditLimit)
                                               : nlohmann::ordered_json(nullptr);
    return map;
}

QFuture<std::optional<Customer>> LocalCustomerRepository::findById(const QString& id) const {
    return dao().findCustomer(id);
}

QFuture<qint64> LocalCustomerRepository::balanceOf(const QString& customerId) const {
    return dao().balanceOf(customerId);
}

QFuture<bool> LocalCustomerRepository::phoneTaken(const QString& phone, const std::optional<QString>& exceptId) const {
    return dao().phoneTaken(phone, exceptId);
}

WatchPtr<QList<CustomerListItem>> LocalCustomerRepository::watchCustomers(CustomerFilter filter, const QString& search,
                                                                          CustomerSort sort) const {
    return dao().watchCustomers(filter, search, sort);
}

WatchPtr<QList<QPair<QString, QString>>> LocalCustomerRepository::watchCustomerNames() const {
    return db().watch({QStringLiteral("customers")}, [dao = daoPtr()](Connection& c) { return dao->customerNames(c, false); });
}

QFuture<Customer> LocalCustomerRepository::create(const QString& fullName, const std::optional<QString>& phone,
                                                  const std::optional<QString>& address,
                                                  const std::optional<QString>& note, bool allowDuplicatePhone) {
    // The job holds its own copies of the arguments and a share of the DAO, so it does not depend
    // on the caller's references or on this repository still existing when it runs.
    return db().transaction([dao = daoPtr(), fullName, phone, address, note, allowDuplicatePhone](Connection& c) {
        return create(*dao, c, fullName, phone, address, note, allowDuplicatePhone);
    });
}

Customer LocalCustomerRepository::create(const LedgerDao& dao, Connection& c, const QString& fullName,
                                         const std::optional<QString>& phone, const std::optional<QString>& address,
                                         const std::optional<QString>& note, bool allowDuplicatePhone) {
    // No id is excepted here, since the new customer has no row yet.
    if (mustCheckPhone(phone, allowDuplicatePhone) && dao.phoneTaken(c, *phone)) {
        throw CustomerPhoneExistsException();
    }
    const QString id = newId();
    const QDateTime now = Clock::nowUtc();
    CustomersCompanion row = CustomersCompanion::insert(id, dao.shopId(), now, now, fullName.trimmed());
    row.phone = phone;
    row.address = address;
    row.note = note;
    // The same text tagsJson gives for an empty list.
    row.tags = QStringLiteral("[]");
    row.creditLimit = std::nullopt;
    dao.db().customers().insert(c, row);

    nlohmann::ordered_json after = nlohmann::ordered_json::object();
    after["full_name"] = text(fullName);
    after["phone"] = text(phone);
    // There is no earlier state, so the "before" side is empty.
    dao.writeAudit(c, QStringLiteral("customer"), id, QStringLiteral("create"), std::nullopt, after);
    // The sync queue calls this operation "insert" while the audit entry calls it "create"; keep
    // the two words apart when changing either.
    dao.enqueueSync(c, id, QStringLiteral("insert"), QStringLiteral("customers"));

    std::optional<Customer> saved = dao.findCustomer(c, id);
    if (!saved) throw CustomerNotFoundException();
    return *saved;
}

QFuture<Customer> LocalCustomerRepository::update(const Customer& customer, bool allowDuplicatePhone) {
    return db().transaction([dao = daoPtr(), customer, allowDuplicatePhone](Connection& c) {
        return updateIn(*dao, c, customer, allowDuplicatePhone);
    });
}

QFuture<void> LocalCustomerRepository::setArchived(const QString& id, bool archived) {
    // The read and the write share one transaction, so the copy is made from the current row and
    // the other fields are written back as they were just read.
    return db().transaction([dao = daoPtr(), id, archived](Connection& c) {
        const std::optional<Customer> stored = dao->findCustomer(c, id);
        if (!stored) throw CustomerNotFoundException();
        // The phone stays as it is, so the duplicate-phone rule has nothing to
        // check: customers saved with a shared phone can be archived too.
        updateIn(*dao, c, stored->copyWith({.isArchived = archived}), true);
    });
}

CustomerDetail LocalCustomerRepository::detail(const LedgerDao& dao, Connection& c, const QString& customerId,
                                               const QDate& today) {
    // Cancelled debts stay in the debts list but are left out of the activity. With three debts,
    // one of them cancelled, and two payments, the activity has four entries.
    CustomerDetail out;
    out.debts = dao.debtList(c, customerId, DebtFilter::all, today);
    c.forEachRow(kCustomerPayments, {customerId, dao.shopId()},
                 [&](const RowView& row) { out.payments.append(LedgerRows::paymentFrom(row)); });
    QList<ActivityEntry> activity;
    for (const Debt& debt : out.debts) {
        if (debt.status != DebtStatus::cancelled) activity.append(DebtActivity{debt});
    }
    for (const Payment& payment : out.payments) activity.append(PaymentActivity{payment});
    out.activity = sortActivity(activity);
    out.balance = dao.balanceOf(c, customerId);
    return out;
}

WatchPtr<CustomerDetail> LocalCustomerRepository::watchDetail(const QString& customerId) const {
    // Debts, payments and the balance are read in one job, so every emission
    // is one consistent picture of the customer.
    const QDate today = Clock::today();
    return db().watch({QStringLiteral("debts"), QStringLiteral("payments")},
                      [dao = daoPtr(), customerId, today](Connection& c) { return detail(*dao, c, customerId, today); });
}

WatchPtr<std::optional<Customer>> LocalCustomerRepository::watchCustomer(const QString& id) const {
    // Emits an empty optional, not an error, when the customer is not found.
    return db().watch({QStringLiteral("customers")},
                      [dao = daoPtr(), id](Connection& c) { return dao->findCustomer(c, id); });
}

}  // namespace borvik
