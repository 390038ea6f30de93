#pragma once

#include "store.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace borvik::service {

// Group commit for a store's pushes: pushes of one key (the whole store, or
// one shop) that arrive while a group of that key is being written wait, then
// go together, in the order they came, as the next group. Each caller returns
// only once its group has been written, and gets its own push's error.
class WriteGroups {
public:
    struct Pending {
        const std::string& shopId;
        const std::function<void(ShopWriter&)>& work;
        std::exception_ptr error;
        bool done = false;
    };
    // Writes a group in one transaction, setting the error of each push that failed.
    using GroupWriter = std::function<void(const std::vector<Pending*>&)>;

    struct Stats {
        std::uint64_t writes = 0;
        std::uint64_t groups = 0;
    };

    explicit WriteGroups(GroupWriter writeGroup) : m_writeGroup(std::move(writeGroup)) {}

    // Runs `work` in the next group of `key`; rethrows its error.
    void run(const std::string& key, const std::string& shopId, const std::function<void(ShopWriter&)>& work);
    Stats stats();
    // Pushes waiting for a group of their key to finish.
    std::size_t waiting();

private:
    struct Queue {
        std::vector<Pending*> waiting;
        bool leading = false;
    };
    GroupWriter m_writeGroup;
    std::mutex m_lock;
    std::condition_variable m_groupDone;
    std::map<std::string, Queue> m_queues;
    Stats m_stats;
};

}  // namespace borvik::service
