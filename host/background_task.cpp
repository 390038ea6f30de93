#include "background_task.h"

namespace borvik {

BackgroundTask::BackgroundTask(std::function<void()> work)
    : m_thread([work = std::move(work)] {
          try {
              work();
          } catch (...) {
              // A head start that failed: the caller does the work itself later.
          }
      }) {}

BackgroundTask::~BackgroundTask() {
    wait();
}

void BackgroundTask::wait() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace borvik
