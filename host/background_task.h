#pragma once

#include <functional>
#include <thread>

namespace borvik {

/**
 * Runs one piece of work on a thread of its own while the caller goes on,
 * and waits for it at wait() or, at the latest, when it goes out of scope, so
 * no path out of the caller (an early return, an exception) leaves the thread
 * running. What the work throws stays on its thread: the work is a head start
 * on something the caller would otherwise do itself later, so a failure there
 * only means the caller does it then.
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
    std::thread m_thread;
};

} // namespace borvik
