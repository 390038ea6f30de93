#include "data/repositories/local_debt_repository.h"

#include "core/errors/app_exception.h"
#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/app_database.h"
#include "data/local/ledger_sql.h"
#include "data/repositories/list_window.h"
#include "domain/entities/schedule_fit.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"


namespace borvik {

namespace {

const QString kLiveInstallment = QStringLiteral(
    "SELECT i.debt_id AS debt_id, i.due_date AS due_date, d.kind AS kind, d.status AS status,"
    " d.customer_id AS customer_id"
    " FROM debt_installments i LEFT JOIN debts d ON d.id = i.debt_id"
    " WHERE i.id = ?1 AND i.shop_id = ?2 AND i.deleted_at IS NULL");

std::optional<QString> dayKeyOrNull(const std::optional<QDate>& day) {
    if (!day) return std::nullopt;
    return dayKey(*day);
}

// The schedule of a debt is part of the debt: its parts are written here and
// travel in the debt's own outbox entry (which carries the whole schedule
// while a part is unsynced), so the service takes or refuses the debt and
// its parts together. The stored parts are kept in due order and given the
// new days and amounts in place, so a schedule of as many parts changes
// none of their ids (a seller may change parts, not delete them); parts
// beyond the new count are deleted, new ones inserted. The parts' own base
// rows are let go: no entry of a part will take them.
void writeSchedule(const LedgerDao& dao, Connection& c, const QString& debtId, const QList<InstallmentDraft>& drafts,
                   const QDateTime& now, bool replacing) {
    const DebtInstallmentsTable& table = dao.db().debtInstallments();
    const QList<Installment> stored = replacing ? dao.installmentsForDebt(c, debtId) : QList<Installment>{};
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const Installment& part = stored[i];
        DebtInstallmentsCompanion change;
        if (i >= drafts.size()) {
            change.deletedAt = now;
        } else if (part.dueDate != drafts[i].dueDate || part.amount != drafts[i].amount) {
            change.dueDate = dayKey(drafts[i].dueDate);
            change.amount = drafts[i].amount;
        } else {
            continue;
        }
        LedgerDao::writeChange(c, table, part.id, change, now);
    }
    for (qsizetype i = stored.size(); i < drafts.size(); ++i) {
        DebtInstallmentsCompanion row = DebtInstallmentsCompanion::insert(newId(), dao.shopId(), now, now, debtId,
                                                                          dayKey(drafts[i].dueDate), drafts[i].amount);
        row.note = std::nullopt;
        table.insert(c, row);
    }
    c.execute(QStringLiteral("DELETE FROM sync_base_rows WHERE table_name = 'debt_installments' AND entity_id IN "
                             "(SELECT id FROM debt_installments WHERE debt_id = ?1)"),
              {debtId});
}

// A schedule is the debt's amount spread over days: a change that leaves the
// parts of a debt adding up to anything else is refused whole.
void requireScheduleFits(const Debt& debt) {
    if (scheduleFits(debt)) return;
    throw ValidationException(QStringLiteral("SCHEDULE_MISMATCH"), nullptr,
                              {{QStringLiteral("installments"), texts::ledger::scheduleMismatch()}});
}

Debt readBack(const LedgerDao& dao, Connection& c, const QString& id) {
    std::optional<Debt> debt = dao.findDebt(c, id);
    if (!debt) throw UnknownException();
    return std::move(*debt);
}

// The checks every change of a stored debt makes first.
Debt changeableDebt(const LedgerDao& dao, Connection& c, const QString& id) {
    std::optional<Debt> stored = dao.findDebt(c, id);
    if (!stored) throw UnknownException();
    if (stored->status == DebtStatus::cancelled) throw DebtAlreadyCancelledException();
    return std::move(*stored);
}

}  // namespace

LocalDebtRepository::LocalDebtRepository(std::shared_ptr<const LedgerDao> dao) : LocalRepositoryBase(std::move(dao)) {}

nlohmann::ordered_json LocalDebtRepository::auditSnapshot(const Debt& debt) {
    nlohmann::ordered_json map = nlohmann::ordered_json::object();
    // The customer rides along, unchanged, so the log can name whose debt it was.
    map["customer_id"] = text(debt.customerId);
    map["kind"] = text(toName(debt.kind));
    map["amount"] = debt.amount;
    map["description"] = text(debt.description);
    map["debt_date"] = text(dayKey(debt.debtDate));
    map["due_date"] = text(dayKeyOrNull(debt.dueDate));
    map["status"] = text(toName(debt.status));
    return map;
}

qint64 LocalDebtRepository::lineTotal(qint64 qtyMilli, qint64 price) {
    // qtyMilli × price / 1000, truncated toward zero, without a wider type:
    // with qtyMilli = 1000·q + r and price = 1000·u + v (r, v the truncated
    // remainders, each of its number's sign) the total is
    // q·price + r·u + (r·v) / 1000. The terms share one sign, so the sum
    // overflows exactly when the true total does not fit, and |r·v| < 10^6.
    const qint64 q = qtyMilli / 1000, r = qtyMilli % 1000;
    const qint64 u = price / 1000, v = price % 1000;
    qint64 whole = 0;
    if (qMulOverflow(q, price, &whole)) throw AmountTooLargeException();
    const auto total = checkedAdd(whole, r * u + (r * v) / 1000);
    if (!total) throw AmountTooLargeException();
    return *total;
}

QFuture<Debt> LocalDebtRepository::create(const NewDebt& input) {
    return db().transaction([dao = daoPtr(), input](Connection& c) { return create(*dao, c, input); });
}

Debt LocalDebtRepository::create(const LedgerDao& dao, Connection& c, const NewDebt& input) {
    if (!dao.customerExists(c, input.customerId)) throw CustomerNotFoundException();
    Debt made = readBack(dao, c, insertNew(dao, c, input, true));
    requireScheduleFits(made);
    return made;
}

QString LocalDebtRepository::insertNew(const LedgerDao& dao, Connection& c, const NewDebt& input, bool placeAdvance) {
    dao.ensureTotalsFit(c, input.customerId, input.amount, 0);
    const QString id = newId();
    const QDateTime now = Clock::nowUtc();

    DebtsCompanion row = DebtsCompanion::insert(id, dao.shopId(), now, now, input.customerId, input.amount,
                                                input.amount, dayKey(input.debtDate));
    row.kind = toName(input.kind);
    row.description = input.description;
    row.dueDate = dayKeyOrNull(input.dueDate);
    row.createdBy = dao.userId();
    dao.db().debts().insert(c, row);

    for (const DebtItemDraft& item : input.items) {
        const QString itemId = newId();
        DebtItemsCompanion line = DebtItemsCompanion::insert(itemId, dao.shopId(), now, now, id, item.name,
                                                             item.qtyMilli, item.price,
                                                             lineTotal(item.qtyMilli, item.price));
        line.unit = item.unit;
        dao.db().debtItems().insert(c, line);
        dao.enqueueSync(c, itemId, QStringLiteral("insert"), QStringLiteral("debt_items"));
    }
    writeSchedule(dao, c, id, input.installments, now, false);
    // An advance the customer already has is placed on the new debt at once.
    if (placeAdvance) dao.recomputeAllocations(c, input.customerId);

    nlohmann::ordered_json after = nlohmann::ordered_json::object();
    after["customer_id"] = text(input.customerId);
    after["kind"] = text(toName(input.kind));
    after["amount"] = input.amount;
    after["debt_date"] = text(dayKey(input.debtDate));
    after["due_date"] = text(dayKeyOrNull(input.dueDate));
    if (!input.installments.isEmpty()) after["installments"] = input.installments.size();
    dao.writeAudit(c, QStringLiteral("debt"), id, QStringLiteral("create"), std::nullopt, after);
    dao.enqueueSync(c, id, QStringLiteral("insert"), QStringLiteral("debts"));
    return id;
}

QFuture<Debt> LocalDebtRepository::update(const QString& id, const DebtChanges& changes) {
    return db().transaction([dao = daoPtr(), id, changes](Connection& c) { return update(*dao, c, id, changes); });
}

Debt LocalDebtRepository::update(const LedgerDao& dao, Connection& c, const QString& id, const DebtChanges& changes) {
    const Debt stored = changeableDebt(dao, c, id);
    // Nothing is a debt closed by its edit; below nothing is no debt. The
    // form never gives one; an edit applied again after the sync might.
    if (changes.amount && *changes.amount < 0) {
        throw ValidationException(QStringLiteral("AMOUNT_NOT_POSITIVE"), nullptr,
                                  {{QStringLiteral("amount"), texts::shared::amountMustBePositive()}});
    }
    const bool amountChanged = changes.amount && *changes.amount != stored.amount;
    if (amountChanged && dao.debtHasPayments(c, id)) throw DebtAmountLockedException();
    if (amountChanged) {
        const auto change = checkedSub(*changes.amount, stored.amount);
        if (!change) throw AmountTooLargeException();
        dao.ensureTotalsFit(c, stored.customerId, *change, 0);
    }

    const QDateTime now = Clock::nowUtc();
    const nlohmann::ordered_json before = auditSnapshot(stored);
    DebtsCompanion row;
    if (changes.amount) row.amount = *changes.amount;
    row.description = changes.description ? changes.description : stored.description;
    row.dueDate = changes.clearDueDate ? std::nullopt : dayKeyOrNull(changes.dueDate ? changes.dueDate : stored.dueDate);
    LedgerDao::writeChange(c, dao.db().debts(), id, row, now);

    if (changes.installments) writeSchedule(dao, c, id, *changes.installments, now, true);
    if (amountChanged) dao.recomputeAllocations(c, stored.customerId);

    const Debt updated = readBack(dao, c, id);
    if (changes.installments || amountChanged) requireScheduleFits(updated);
    dao.writeAudit(c, QStringLiteral("debt"), id, QStringLiteral("update"), before,
                   LedgerDao::diffMaps(before, auditSnapshot(updated)));
    dao.enqueueSync(c, id, QStringLiteral("update"), QStringLiteral("debts"));
    return updated;
}

QFuture<Debt> LocalDebtRepository::cancel(const QString& id) {
    return db().transaction([dao = daoPtr(), id](Connection& c) { return cancel(*dao, c, id); });
}

Debt LocalDebtRepository::cancel(const LedgerDao& dao, Connection& c, const QString& id) {
    const Debt stored = changeableDebt(dao, c, id);
    if (dao.debtHasPayments(c, id)) throw DebtHasPaymentsException();

    DebtsCompanion row;
    row.status = toName(DebtStatus::cancelled);
    row.remaining = stored.amount;
    LedgerDao::writeChange(c, dao.db().debts(), id, row, Clock::nowUtc());
    dao.recomputeAllocations(c, stored.customerId);

    // The kind rides along, as in every debt entry, so the log can name
    // what was cancelled: a loan or a credit.
    nlohmann::ordered_json before = nlohmann::ordered_json::object();
    before["customer_id"] = text(stored.customerId);
    before["kind"] = text(toName(stored.kind));
    before["status"] = text(toName(stored.status));
    nlohmann::ordered_json after = nlohmann::ordered_json::object();
    after["status"] = text(toName(DebtStatus::cancelled));
    dao.writeAudit(c, QStringLiteral("debt"), id, QStringLiteral("update"), before, after);
    dao.enqueueSync(c, id, QStringLiteral("update"), QStringLiteral("debts"));
    return readBack(dao, c, id);
}

QFuture<void> LocalDebtRepository::moveInstallment(const QString& installmentId, const QDate& newDate) {
    return db().transaction([dao = daoPtr(), installmentId, newDate](Connection& c) {
        // A soft-deleted part is as gone as a missing one: moving it would
        // revive nothing and queue a change of a deleted row.
        QString debtId;
        QString storedDue;
        std::optional<QString> kind;
        std::optional<QString> customerId;
        bool found = false;
        bool cancelled = false;
        c.forEachRow(kLiveInstallment, {installmentId, dao->shopId()}, [&](const RowView& row) {
            found = true;
            debtId = row.text(QStringLiteral("debt_id"));
            storedDue = row.text(QStringLiteral("due_date"));
            kind = row.optText(QStringLiteral("kind"));
            customerId = row.optText(QStringLiteral("customer_id"));
            cancelled = row.optText(QStringLiteral("status")) == QStringLiteral("cancelled");
        });
        if (!found) throw UnknownException();
        // A debt cancelled meanwhile (on another device, from another sheet)
        // keeps its schedule as it was, as a change of the debt itself would.
        if (cancelled) throw DebtAlreadyCancelledException();

        // A moved part is a change of the debt's schedule, so of the debt:
        // the debt's version moves and its entry carries the schedule.
        const QString newKey = dayKey(newDate);
        const QDateTime now = Clock::nowUtc();
        DebtInstallmentsCompanion row;
        row.dueDate = newKey;
        LedgerDao::writeChange(c, dao->db().debtInstallments(), installmentId, row, now);
        LedgerDao::writeChange(c, dao->db().debts(), debtId, DebtsCompanion{}, now);

        nlohmann::ordered_json before = nlohmann::ordered_json::object();
        if (customerId) before["customer_id"] = text(*customerId);
        if (kind) before["kind"] = text(toName(parseDebtKind(kind)));
        before["installment_due_date"] = text(storedDue);
        nlohmann::ordered_json after = nlohmann::ordered_json::object();
        after["installment_due_date"] = text(newKey);
        dao->writeAudit(c, QStringLiteral("debt"), debtId, QStringLiteral("update"), before, after);
        c.execute(QStringLiteral("DELETE FROM sync_base_rows WHERE table_name = 'debt_installments' AND entity_id = ?1"),
                  {installmentId});
        dao->enqueueSync(c, debtId, QStringLiteral("update"), QStringLiteral("debts"));
    });
}

QFuture<std::optional<Debt>> LocalDebtRepository::findById(const QString& id) const {
    return dao().findDebt(id);
}

QFuture<std::optional<DebtWithAllocations>> LocalDebtRepository::findWithAllocations(const QString& id) const {
    return db().read([dao = daoPtr(), id](Connection& c) -> std::optional<DebtWithAllocations> {
        std::optional<Debt> debt = dao->findDebt(c, id);
        if (!debt) return std::nullopt;
        return DebtWithAllocations{std::move(*debt), dao->allocationsForDebt(c, id)};
    });
}

DebtPage LocalDebtRepository::debtPage(const LedgerDao& dao, Connection& c, const std::optional<QString>& customerId,
                                       DebtFilter filter, const QDate& today, const ListWindow& window) {
    // A page at a time: 14 Dec 2026, ledger_screens_bench, the UI thread's
    // work to open the debts screen 383 -> 6.7 ms and the payments screen
    // 1.29 s -> 3.7 ms, from every live row of the shop to a first page of 200.
    // One customer's debts go through the customer index ("+shop_id" keeps
    // the planner from walking the whole shop by date instead). The shop's
    // list walks the shop-and-date index in list order: by the status index
    // the planner would sort every row of a status to find the first page.
    // 14 Dec 2026, ledger_screens_bench BM_DebtsFirstPageQuery/5 (46 951
    // overdue entries): 102 ms left to the planner, 10.4 ms by this index.
    const QString from = customerId ? QStringLiteral("debts") : QStringLiteral("debts INDEXED BY ix_debts_shop_date");
    QString where = customerId ? QStringLiteral("+shop_id = ?1 AND deleted_at IS NULL")
                               : QStringLiteral("shop_id = ?1 AND deleted_at IS NULL");
    SqlParams params{dao.shopId()};
    if (customerId) {
        params.emplace_back(*customerId);
        where += QStringLiteral(" AND customer_id = ?%1").arg(params.size());
    }
    where += ledgerSql::debtFilter(filter, today, params);

    DebtPage page;
    page.more = forEachInWindow(c, QStringLiteral("SELECT * FROM %1 WHERE %2").arg(from, where), params,
                                {QStringLiteral("debt_date"), QStringLiteral("created_at"), QStringLiteral("id")},
                                window, [&](const RowView& row) { page.debts.append(LedgerRows::debtFrom(row)); });
    // The bar over the list counts the whole filter, not the loaded rows.
    c.forEachRow(QStringLiteral("SELECT COUNT(*), %1 FROM debts WHERE %2")
                     .arg(ledgerSql::sum(QStringLiteral("CASE WHEN status <> 'cancelled' THEN remaining END")), where),
                 params, [&](const RowView& row) {
                     page.count = row.integer(0);
                     page.remaining = row.isNull(1) ? 0 : row.integer(1);
                 });
    return page;
}

WatchPtr<DebtPage> LocalDebtRepository::watchDebts(const std::optional<QString>& customerId, DebtFilter filter,
                                                   const ListWindow& window) const {
    // Today is taken once: a watch kept open past midnight keeps its day
    // until it is made again.
    const QDate today = Clock::today();
    return db().watch({QStringLiteral("debts")}, [dao = daoPtr(), customerId, filter, today, window](Connection& c) {
        return debtPage(*dao, c, customerId, filter, today, window);
    });
}

WatchPtr<QList<Installment>> LocalDebtRepository::watchInstallments() const {
    return dao().watchInstallments();
}

}  // namespace borvik
