#pragma once

#include "core/state/retry_policy.h"

#include <QCoreApplication>

#include <deque>
#include <functional>
#include <vector>

namespace borvik::testing {

// A retry scheduler the test fires by hand: no test waits for real time.
class ManualScheduler : public RetryScheduler {
public:
    void schedule(int delayMs, std::function<void()> callback) override {
        delays.push_back(delayMs);
        m_pending.push_back(std::move(callback));
    }
    bool fireNext() {
        if (m_pending.empty()) {
            return false;
        }
        auto next = std::move(m_pending.front());
        m_pending.pop_front();
        next();
        return true;
    }
    size_t pendingCount() const { return m_pending.size(); }

    std::vector<int> delays;

private:
    std::deque<std::function<void()>> m_pending;
};

// Lets queued continuations (QFuture::then with a context) run.
inline void drainEvents() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace borvik::testing
