#pragma once

#include "data/local/ledger_dao.h"
#include "data/local/ledger_rows.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace borvik {

// What the local repositories share: the session's LedgerDao and the small
// helpers of the one-transaction write. Every write runs its checks, its row
// writes, the recompute, the audit entry, the outbox entries and the reading
// of its result in one transaction job, so a check never sees a stale row
// and a committed write is never reported as failed.
class LocalRepositoryBase {
protected:
    explicit LocalRepositoryBase(std::shared_ptr<const LedgerDao> dao) : m_dao(std::move(dao)) {}

    const LedgerDao& dao() const { return *m_dao; }
    AppDatabase& db() const { return m_dao->db(); }
    std::shared_ptr<const LedgerDao> daoPtr() const { return m_dao; }

    // JSON values of the audit maps.
    static nlohmann::ordered_json text(const QString& value) { return value.toStdString(); }
    static nlohmann::ordered_json text(const std::optional<QString>& value) {
        return value ? nlohmann::ordered_json(value->toStdString()) : nlohmann::ordered_json(nullptr);
    }

private:
    std::shared_ptr<const LedgerDao> m_dao;
};

}  // namespace borvik
