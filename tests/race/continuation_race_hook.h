#pragma once

#include <chrono>

namespace borvik::testing {

/**
 * Widens the window in which Qt 6.4's own continuations run twice, until the
 * end of its scope: a thread other than the UI's that finishes a future holds
 * back that future's continuations until the UI thread has attached one to it
 * (or `hold` has passed), and the UI thread, before it attaches one, waits
 * (up to `hold`) for the future to be finished. QFuture::then, onFailed and
 * onCanceled then always attach to a future marked finished whose stored
 * continuation is still to run; the house helpers attach none and only lose
 * the time.
 *
 * Works by standing in for two of Qt's own functions in this test program
 * (the calls to them are compiled into the app's code from Qt's headers).
 */
class ContinuationRaceWindow {
public:
    explicit ContinuationRaceWindow(std::chrono::milliseconds hold = std::chrono::milliseconds(150));
    ~ContinuationRaceWindow();
    ContinuationRaceWindow(const ContinuationRaceWindow&) = delete;
    ContinuationRaceWindow& operator=(const ContinuationRaceWindow&) = delete;

    // How many futures a worker has held back so far, and how many of those
    // the UI thread attached a continuation to meanwhile.
    static int held();
    static int attachedWhileHeld();
    // Lets the futures held now go on at once.
    static void release();
};

}  // namespace borvik::testing
