#include "data/repositories/local_reminder_repository.h"

#include <QHash>

#include <algorithm>

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/ledger_sql.h"

namespace borvik {

namespace {

// The message template is the shop's: kept under the shop's id, it leaves
// with the shop and never reaches another shop's screens or backups.
QString templateKey(const QString& shopId) { return QStringLiteral("template@") + shopId; }
// Where a device kept one template for every shop.
const QString kUnscopedTemplateKey = QStringLiteral("reminder_template");

#define BORVIK_REMINDER_DEBT_COLUMNS                                                         \
    "d.id AS d_id, d.customer_id AS customer_id, d.kind AS kind, d.number AS number, "      \
    "d.amount AS amount, d.remaining AS remaining, d.description AS description, "          \
    "d.debt_date AS debt_date, d.due_date AS due_date, d.status AS status, "                \
    "d.created_by AS created_by, d.created_at AS created_at, d.updated_at AS updated_at, "  \
    "c.full_name AS customer_name"

// A group's two halves: the owed debts without a live schedule whose due
// day meets `condition` ("{due}" stands for the day), and the live
// instalment lines that meet it and that the debt's payments do not cover
// yet (the lines before one, by due day and then id, take the paid part
// first: `covered_before`). Day keys compare as text, which is date order.
struct ReminderHalves {
    QString debtsWhere;
    QString linesWhere;  // without the condition on what is covered
};

ReminderHalves reminderHalves(const QString& condition) {
    const QString owed = ledgerSql::owedDebt(QStringLiteral("d."));
    QString debtDue = condition;
    debtDue.replace(QStringLiteral("{due}"), QStringLiteral("d.due_date"));
    QString lineDue = condition;
    lineDue.replace(QStringLiteral("{due}"), QStringLiteral("i.due_date"));
    return {QStringLiteral("d.shop_id = ?1 AND %1 AND %2"
                           " AND NOT EXISTS (SELECT 1 FROM debt_installments x"
                           "                 WHERE x.debt_id = d.id AND x.deleted_at IS NULL)")
                .arg(debtDue, owed),
            QStringLiteral("i.shop_id = ?1 AND i.deleted_at IS NULL AND %1 AND %2").arg(lineDue, owed)};
}

QString coveredBeforeSql() {
    return QStringLiteral(
               "COALESCE((SELECT %1 FROM debt_installments x WHERE x.debt_id = i.debt_id AND x.deleted_at IS NULL"
               " AND (x.due_date < i.due_date OR (x.due_date = i.due_date AND x.id < i.id))), 0)")
        .arg(ledgerSql::sum(QStringLiteral("x.amount")));
}

// Overdue (before today, ?3), today, and soon (up to the horizon, ?2).
const ReminderHalves kReminderGroups[] = {reminderHalves(QStringLiteral("{due} < ?3")),
                                  reminderHalves(QStringLiteral("{due} = ?3")),
                                  reminderHalves(QStringLiteral("{due} > ?3 AND {due} <= ?2"))};

// The listed items: each half walks its due-day index in order and stops at
// its first ?4 rows, so neither a long overdue list nor old paid lines push
// today's or the coming days' items out.
QString reminderItemsSql() {
    QStringList parts;
    for (int group = 0; group < 3; ++group) {
        parts << QStringLiteral("SELECT * FROM (SELECT %1 AS grp, " BORVIK_REMINDER_DEBT_COLUMNS ", "
                                "  NULL AS line_id, d.due_date AS item_due, NULL AS line_amount, NULL AS covered_before"
                                "  FROM debts d LEFT JOIN customers c ON c.id = d.customer_id"
                                "  WHERE %2 ORDER BY d.due_date LIMIT ?4)")
                     .arg(group)
                     .arg(kReminderGroups[group].debtsWhere);
        parts << QStringLiteral("SELECT * FROM (SELECT %1 AS grp, " BORVIK_REMINDER_DEBT_COLUMNS ", "
                                "  i.id AS line_id, i.due_date AS item_due, i.amount AS line_amount, %3 AS covered_before"
                                "  FROM debt_installments i JOIN debts d ON d.id = i.debt_id"
                                "  LEFT JOIN customers c ON c.id = d.customer_id"
                                "  WHERE %2 AND %3 + i.amount > d.amount - d.remaining"
                                "  ORDER BY i.due_date LIMIT ?4)")
                     .arg(group)
                     .arg(kReminderGroups[group].linesWhere, coveredBeforeSql());
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// Every group's count and what it owes, over all its rows and not only the
// listed ones. A line owes what the listed item says it does: its amount
// less the part of the payments the lines before it leave for it.
QString reminderTalliesSql() {
    QStringList parts;
    for (int group = 0; group < 3; ++group) {
        parts << QStringLiteral("SELECT %1 AS grp, COUNT(*) AS n, %2 AS owed FROM debts d WHERE %3")
                     .arg(group)
                     .arg(ledgerSql::sum(QStringLiteral("d.remaining")), kReminderGroups[group].debtsWhere);
        parts << QStringLiteral("SELECT %1 AS grp, COUNT(*) AS n, %2 AS owed FROM ("
                                "  SELECT i.amount AS amount, d.amount - d.remaining AS paid, %3 AS covered_before"
                                "  FROM debt_installments i JOIN debts d ON d.id = i.debt_id WHERE %4)"
                                " WHERE covered_before + amount > paid")
                     .arg(group)
                     .arg(ledgerSql::sum(QStringLiteral("amount - MIN(MAX(0, paid - covered_before), amount)")),
                          coveredBeforeSql(), kReminderGroups[group].linesWhere);
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

const QString kRemindersSql = reminderItemsSql();
const QString kReminderTalliesSql = reminderTalliesSql();

// The plan's debts, with only what the plan reads: the owed debts without a
// live schedule due by ?2, and the owed debts with a live line due by ?2.
const QString kPlanDebtsSql = QStringLiteral(
    "SELECT d.id AS id, d.amount AS amount, d.remaining AS remaining, d.due_date AS due_date, d.status AS status"
    " FROM debts d WHERE d.shop_id = ?1 AND %1 AND d.due_date <= ?2"
    "   AND NOT EXISTS (SELECT 1 FROM debt_installments x WHERE x.debt_id = d.id AND x.deleted_at IS NULL)"
    " UNION ALL"
    " SELECT d.id, d.amount, d.remaining, d.due_date, d.status FROM debts d"
    " WHERE d.id IN (SELECT i.debt_id FROM debt_installments i"
    "                WHERE i.shop_id = ?1 AND i.deleted_at IS NULL AND i.due_date <= ?2) AND %1")
    .arg(ledgerSql::owedDebt(QStringLiteral("d.")));

// Their live lines due by ?2. A later line never changes what covers an
// earlier one, so the lines past ?2 are not needed to spread the payments.
const QString kPlanLinesSql = QStringLiteral(
    "SELECT i.id AS id, i.debt_id AS debt_id, i.due_date AS due_date, i.amount AS amount"
    " FROM debt_installments i JOIN debts d ON d.id = i.debt_id"
    " WHERE i.shop_id = ?1 AND i.deleted_at IS NULL AND i.due_date <= ?2 AND %1"
    " ORDER BY i.due_date, i.id").arg(ledgerSql::owedDebt(QStringLiteral("d.")));

#undef BORVIK_REMINDER_DEBT_COLUMNS

Debt debtOf(const RowView& row, const QList<Installment>& lines) {
    Debt d;
    d.id = row.text(QStringLiteral("d_id"));
    d.customerId = row.text(QStringLiteral("customer_id"));
    d.kind = parseDebtKind(row.optText(QStringLiteral("kind")));
    d.number = row.optInteger(QStringLiteral("number"));
    d.amount = row.integer(QStringLiteral("amount"));
    d.remaining = row.integer(QStringLiteral("remaining"));
    d.description = row.optText(QStringLiteral("description"));
    d.debtDate = parseDay(row.text(QStringLiteral("debt_date")));
    d.dueDate = LedgerRows::dayOrNull(row.optText(QStringLiteral("due_date")));
    d.status = parseDebtStatus(row.text(QStringLiteral("status")));
    d.createdAt = instantFromSeconds(row.integer(QStringLiteral("created_at")));
    d.updatedAt = instantFromSeconds(row.integer(QStringLiteral("updated_at")));
    d.installments = lines;
    return d;
}

}  // namespace

LocalReminderRepository::LocalReminderRepository(std::shared_ptr<const LedgerDao> dao) : LocalRepositoryBase(std::move(dao)) {}

QList<ReminderSection> LocalReminderRepository::reminders(Connection& c, const QString& shopId,
                                                          const QDate& today, int limit) {
    const QDate horizon = today.addDays(horizonDays);
    QList<ReminderSection> sections = {{ReminderGroup::overdue, {}, ReminderTally{}},
                                       {ReminderGroup::today, {}, ReminderTally{}},
                                       {ReminderGroup::soon, {}, ReminderTally{}}};
    c.forEachRow(kReminderTalliesSql, {shopId, dayKey(horizon), dayKey(today)}, [&](const RowView& row) {
        ReminderTally& tally = *sections[int(row.integer(QStringLiteral("grp")))].tally;
        tally.count += row.integer(QStringLiteral("n"));
        tally.owed = saturatingAdd(tally.owed, row.optInteger(QStringLiteral("owed")).value_or(0));
    });
    // A debt carries the lines of it that were listed.
    QHash<QString, QList<Installment>> listedLines;
    c.forEachRow(kRemindersSql, {shopId, dayKey(horizon), dayKey(today), limit}, [&](const RowView& row) {
        const QString customerName = row.optText(QStringLiteral("customer_name")).value_or(QStringLiteral("—"));
        DueDebt item{debtOf(row, {}), customerName, std::nullopt};
        if (const auto lineId = row.optText(QStringLiteral("line_id"))) {
            const Installment line{*lineId, item.debt.id, parseDay(row.text(QStringLiteral("item_due"))),
                                   row.integer(QStringLiteral("line_amount"))};
            // What the debt's payments leave for this line once the lines
            // before it are covered: fillSchedule's rule, one line at a time.
            const qint64 paid = saturatingSub(item.debt.amount, item.debt.remaining);
            const qint64 before = row.optInteger(QStringLiteral("covered_before")).value_or(0);
            const qint64 pool = std::max<qint64>(0, saturatingSub(paid, before));
            item.progress = InstallmentProgress{line, std::min(pool, line.amount)};
            listedLines[item.debt.id].append(line);
        }
        sections[int(row.integer(QStringLiteral("grp")))].items.append(item);
    });
    for (ReminderSection& section : sections) {
        // Each half gave its earliest; together they keep the earliest of both.
        std::stable_sort(section.items.begin(), section.items.end(),
                         [](const DueDebt& a, const DueDebt& b) { return *a.dueDate() < *b.dueDate(); });
        if (section.items.size() > limit) section.items.resize(limit);
        for (DueDebt& item : section.items) {
            item.debt.installments = listedLines.value(item.debt.id);
            std::stable_sort(item.debt.installments.begin(), item.debt.installments.end(),
                             [](const Installment& a, const Installment& b) { return a.dueDate < b.dueDate; });
        }
    }
    return sections;
}

ReminderPlanInputs LocalReminderRepository::planInputs(Connection& c, const QString& shopId, const QDate& lastDue) {
    ReminderPlanInputs inputs;
    c.forEachRow(kPlanDebtsSql, {shopId, dayKey(lastDue)}, [&](const RowView& row) {
        Debt d;
        d.id = row.text(QStringLiteral("id"));
        d.amount = row.integer(QStringLiteral("amount"));
        d.remaining = row.integer(QStringLiteral("remaining"));
        d.dueDate = LedgerRows::dayOrNull(row.optText(QStringLiteral("due_date")));
        d.status = parseDebtStatus(row.text(QStringLiteral("status")));
        inputs.debts.append(std::move(d));
    });
    c.forEachRow(kPlanLinesSql, {shopId, dayKey(lastDue)}, [&](const RowView& row) {
        inputs.installments.append({row.text(QStringLiteral("id")), row.text(QStringLiteral("debt_id")),
                                    parseDay(row.text(QStringLiteral("due_date"))), row.integer(QStringLiteral("amount"))});
    });
    return inputs;
}

QFuture<ReminderPlanInputs> LocalReminderRepository::planInputs(const QDate& lastDue) const {
    return db().read([shopId = dao().shopId(), lastDue](Connection& c) { return planInputs(c, shopId, lastDue); });
}

WatchPtr<QList<ReminderSection>> LocalReminderRepository::watchReminders() const {
    const QString shopId = dao().shopId();
    const QDate today = Clock::today();
    return db().watch(
        {QStringLiteral("debts"), QStringLiteral("customers"), QStringLiteral("debt_installments")},
        [shopId, today](Connection& c) { return reminders(c, shopId, today); });
}

QFuture<MessageTemplate> LocalReminderRepository::loadTemplate() const {
    return db().transaction([shopId = dao().shopId()](Connection& c) {
        const QString key = templateKey(shopId);
        // A template kept for every shop is this shop's only on a device that
        // holds no other shop; elsewhere nobody can tell whose it was.
        if (c.scalar(QStringLiteral("SELECT 1 FROM sync_meta WHERE key = ?1"), {kUnscopedTemplateKey})) {
            if (!c.scalar(QStringLiteral("SELECT 1 FROM sync_meta WHERE key = ?1"), {key}) &&
                !c.scalar(QStringLiteral("SELECT 1 FROM shops WHERE id <> ?1"), {shopId})) {
                c.execute(QStringLiteral("UPDATE sync_meta SET key = ?2 WHERE key = ?1"), {kUnscopedTemplateKey, key});
            }
            c.execute(QStringLiteral("DELETE FROM sync_meta WHERE key = ?1"), {kUnscopedTemplateKey});
        }
        const auto value = c.scalar(QStringLiteral("SELECT value FROM sync_meta WHERE key = ?1"), {key});
        if (!value || value->isNull() || value->toText().trimmed().isEmpty()) {
            return MessageTemplate::builtIn();
        }
        return MessageTemplate{value->toText()};
    });
}

QFuture<void> LocalReminderRepository::saveTemplate(const MessageTemplate& messageTemplate) {
    const QString text = messageTemplate.text;
    AppDatabase& db = LocalRepositoryBase::db();
    // One statement; run as a transaction so watchers of sync_meta hear of it.
    return db.transaction([&db, text, key = templateKey(dao().shopId())](Connection& c) {
        SyncMetaCompanion row = SyncMetaCompanion::insert(key, Clock::nowUtc());
        row.value = text;
        db.syncMeta().upsert(c, row);
    });
}

QFuture<void> LocalReminderRepository::logMessage(const QString& body, MessageChannel channel,
                                                  const QString& customerId,
                                                  const std::optional<QString>& debtId) {
    AppDatabase& db = LocalRepositoryBase::db();
    // The log stays on the device: no audit entry and nothing queued.
    return db.transaction([&db, shopId = dao().shopId(), userId = dao().userId(), body, channel, customerId,
                           debtId](Connection& c) {
        MessageLogsCompanion row =
            MessageLogsCompanion::insert(newId(), shopId, customerId, toName(channel), body, Clock::nowUtc());
        row.debtId = debtId;
        row.createdBy = userId;
        db.messageLogs().insert(c, row);
    });
}

WatchPtr<QList<MessageLogEntry>> LocalReminderRepository::watchMessages(const QString& customerId) const {
    return db().watch({QStringLiteral("message_logs")}, [customerId](Connection& c) {
        QList<MessageLogEntry> out;
        c.forEachRow(QStringLiteral("SELECT channel, body, sent_at FROM message_logs "
                                    "WHERE customer_id = ?1 ORDER BY sent_at DESC"),
                     {customerId}, [&](const RowView& row) {
                         out.append({parseMessageChannel(row.text(QStringLiteral("channel"))),
                                     row.text(QStringLiteral("body")),
                                     instantFromSeconds(row.integer(QStringLiteral("sent_at")))});
                     });
        return out;
    });
}

QFuture<std::optional<bool>> LocalReminderRepository::flag(const QString& key) const {
    return db().read([key](Connection& c) -> std::optional<bool> {
        const auto value = c.scalar(QStringLiteral("SELECT value FROM sync_meta WHERE key = ?1"), {key});
        if (!value || value->isNull()) {
            return std::nullopt;
        }
        return value->toText() == QLatin1String("1");
    });
}

}  // namespace borvik
