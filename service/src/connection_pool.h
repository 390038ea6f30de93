#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace borvik::service {

// Idle connections of a store to one database, opened when none is idle.
// `Connection` is made from the database's name (a path, a URL).
template <typename Connection>
class ConnectionPool {
public:
    explicit ConnectionPool(std::string database) : m_database(std::move(database)) {}

    std::unique_ptr<Connection> take() {
        {
            std::lock_guard lock(m_lock);
            if (!m_idle.empty()) {
                auto connection = std::move(m_idle.back());
                m_idle.pop_back();
                return connection;
            }
        }
        return std::make_unique<Connection>(m_database);
    }

    void give(std::unique_ptr<Connection> connection) {
        if (!connection) return;
        std::lock_guard lock(m_lock);
        m_idle.push_back(std::move(connection));
    }

private:
    std::string m_database;
    std::mutex m_lock;
    std::vector<std::unique_ptr<Connection>> m_idle;
};

}  // namespace borvik::service
