#include "write_groups.h"

namespace borvik::service {

void WriteGroups::run(const std::string& key, const std::string& shopId, const std::function<void(ShopWriter&)>& work) {
    Pending mine{shopId, work, nullptr, false};
    std::unique_lock lock(m_lock);
    m_queues[key].waiting.push_back(&mine);
    // The first to find nobody writing its key writes every push waiting on
    // it, its own among them; the others wait for it, and whoever is still
    // waiting when it is done leads the next group.
    while (!mine.done) {
        Queue& queue = m_queues[key];
        if (queue.leading) {
            m_groupDone.wait(lock);
            continue;
        }
        queue.leading = true;
        std::vector<Pending*> group;
        group.swap(queue.waiting);
        lock.unlock();
        m_writeGroup(group);
        lock.lock();
        for (Pending* write : group) write->done = true;
        m_stats.writes += group.size();
        m_stats.groups += 1;
        Queue& after = m_queues[key];
        after.leading = false;
        // A key nobody waits on is forgotten, so shops seen once cost nothing after.
        if (after.waiting.empty()) m_queues.erase(key);
        m_groupDone.notify_all();
    }
    if (mine.error) std::rethrow_exception(mine.error);
}

WriteGroups::Stats WriteGroups::stats() {
    std::lock_guard lock(m_lock);
    return m_stats;
}

std::size_t WriteGroups::waiting() {
    std::lock_guard lock(m_lock);
    std::size_t count = 0;
    for (const auto& [key, queue] : m_queues) count += queue.waiting.size();
    return count;
}

}  // namespace borvik::service
