#include "background_task.h"

namespace borvik {

BackgroundTask::BackgroundTask(std::function<void()> work)
    : m_ended(std::make_shared<std::latch>(1)),
      m_thread([work = std::move(work), ended = m_ended] {
          try {
              work();
          } catch (...) {
              // A head start that failed: the caller does the work itself later.
          }
          ended->count_down();
      }) {}

BackgroundTask::~BackgroundTask() {
    wait();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void BackgroundTask::wait() {
    m_ended->wait();
}

} // namespace borvik
