#include "data/repositories/local_reminder_repository.h"

#include <algorithm>

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "core/utils/ids.h"
#include "data/local/ledger_sql.h"

namespace borvik {

namespace {

const QString kTemplateKey = QStringLiteral("reminder_template");

#define BORVIK_REMINDER_DEBT_COLUMNS                                                         \
    "d.id AS d_id, d.customer_id AS customer_id, d.kind AS kind, d.number AS number, "      \
    "d.amount AS amount, d.remaining AS remaining, d.description AS description, "          \
    "d.debt_date AS debt_date, d.due_date AS due_date, d.status AS status, "                \
    "d.created_by AS created_by, d.created_at AS created_at, d.updated_at AS updated_at, "  \
    "c.full_name AS customer_name"

// Debts without a live schedule due by the horizon, and live instalment lines
// due by it, each half cut to the earliest ?3; a debt's rows stay together
// with its lines in due order. Day keys compare as text, which is date order.
const QString kRemindersSql = QStringLiteral(
    "SELECT * FROM ("
    " SELECT * FROM (SELECT " BORVIK_REMINDER_DEBT_COLUMNS ", "
    "   NULL AS line_id, NULL AS line_due, NULL AS line_amount"
    "   FROM debts d LEFT JOIN customers c ON c.id = d.customer_id"
    "   WHERE d.shop_id = ?1 AND %1"
    "     AND d.due_date <= ?2"
    "     AND NOT EXISTS (SELECT 1 FROM debt_installments x"
    "                     WHERE x.debt_id = d.id AND x.deleted_at IS NULL)"
    "   ORDER BY d.due_date ASC LIMIT ?3)"
    " UNION ALL"
    " SELECT * FROM (SELECT " BORVIK_REMINDER_DEBT_COLUMNS ", "
    "   i.id AS line_id, i.due_date AS line_due, i.amount AS line_amount"
    "   FROM debt_installments i JOIN debts d ON d.id = i.debt_id"
    "   LEFT JOIN customers c ON c.id = d.customer_id"
    "   WHERE i.shop_id = ?1 AND i.deleted_at IS NULL AND i.due_date <= ?2"
    "     AND %1"
    "   ORDER BY i.due_date ASC LIMIT ?3))"
    " ORDER BY d_id, line_due").arg(ledgerSql::owedDebt(QStringLiteral("d.")));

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

struct Run {
    Debt debt;
    QString customerName;
};

}  // namespace

LocalReminderRepository::LocalReminderRepository(std::shared_ptr<const LedgerDao> dao) : LocalRepositoryBase(std::move(dao)) {}

QList<ReminderSection> LocalReminderRepository::reminders(Connection& c, const QString& shopId,
                                                          const QDate& today) {
    const QDate horizon = today.addDays(horizonDays);
    QList<DueDebt> due;

    // Rows of one debt come together; collect its lines, then place the run.
    std::optional<QString> currentId;
    std::optional<Run> pending;
    QList<Installment> lines;
    auto flush = [&] {
        if (!pending) {
            return;
        }
        pending->debt.installments = lines;
        if (!lines.isEmpty()) {
            const qint64 paid = saturatingSub(pending->debt.amount, pending->debt.remaining);
            for (const InstallmentProgress& p : fillSchedule(lines, paid)) {
                if (p.installment.amount - p.paid <= 0 || p.installment.dueDate > horizon) {
                    continue;
                }
                due.append({pending->debt, pending->customerName, p});
            }
        } else if (pending->debt.dueDate) {
            due.append({pending->debt, pending->customerName, std::nullopt});
        }
        pending.reset();
        lines.clear();
    };

    c.forEachRow(kRemindersSql, {shopId, dayKey(horizon), sectionLimit}, [&](const RowView& row) {
        const QString id = row.text(QStringLiteral("d_id"));
        if (currentId != id) {
            flush();
            currentId = id;
            pending = Run{debtOf(row, {}),
                          row.optText(QStringLiteral("customer_name")).value_or(QStringLiteral("—"))};
        }
        if (const auto lineId = row.optText(QStringLiteral("line_id"))) {
            lines.append({*lineId, id, parseDay(row.text(QStringLiteral("line_due"))),
                          row.integer(QStringLiteral("line_amount"))});
        }
    });
    flush();

    QList<ReminderSection> sections = {{ReminderGroup::overdue, {}},
                                       {ReminderGroup::today, {}},
                                       {ReminderGroup::soon, {}}};
    for (const DueDebt& item : due) {
        const qint64 d = *item.daysUntilDue(today);
        if (d < 0) {
            sections[0].items.append(item);
        } else if (d == 0) {
            sections[1].items.append(item);
        } else if (d <= horizonDays) {
            sections[2].items.append(item);
        }
    }
    for (ReminderSection& s : sections) {
        std::stable_sort(s.items.begin(), s.items.end(),
                         [](const DueDebt& a, const DueDebt& b) { return *a.dueDate() < *b.dueDate(); });
        if (s.items.size() > sectionLimit) {
            s.items.resize(sectionLimit);
        }
    }
    return sections;
}

WatchPtr<QList<ReminderSection>> LocalReminderRepository::watchReminders() const {
    const QString shopId = dao().shopId();
    const QDate today = Clock::today();
    return db().watch(
        {QStringLiteral("debts"), QStringLiteral("customers"), QStringLiteral("debt_installments")},
        [shopId, today](Connection& c) { return reminders(c, shopId, today); });
}

QFuture<MessageTemplate> LocalReminderRepository::loadTemplate() const {
    return db().read([](Connection& c) {
        const auto value = c.scalar(QStringLiteral("SELECT value FROM sync_meta WHERE key = ?1"), {kTemplateKey});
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
    return db.transaction([&db, text](Connection& c) {
        SyncMetaCompanion row = SyncMetaCompanion::insert(kTemplateKey, Clock::nowUtc());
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
