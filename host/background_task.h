#pragma once

#include <functional>
#include <latch>
#include <memory>
#include <thread>

namespace borvik {

/**
 * Runs one piece of work on a thread of its own while the caller goes on.
 * wait() returns as soon as the work has ended; the thread itself is joined
 * when the task goes out of scope, so no path out of the caller (an early
 * return, an exception) leaves it running, and the caller does not wait for
 * the thread's own teardown (its thread-local caches, which a font database
 * fills, take a good part of a millisecond to free). What the work throws
 * stays on its thread: the work is a head start on something the caller
 * would otherwise do itself later, so a failure there only means the caller
 * does it then.
 *
 * @code
 * BackgroundTask fonts([] { QFontDatabase::families(); });
 * loadLibrary();   // meanwhile
 * fonts.wait();
 * @endcode
 */
class BackgroundTask final {
public:
    explicit BackgroundTask(std::function<void()> work);
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Returns once the work has ended; at once when it had already.
    void wait();

private:
    // Shared with the thread, which counts it down after the work and may
    // still be running when wait() returns.
    std::shared_ptr<std::latch> m_ended;
    std::thread m_thread;
};

} // namespace borvik
