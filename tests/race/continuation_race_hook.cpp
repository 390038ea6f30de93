#include "race/continuation_race_hook.h"

#include <QCoreApplication>
#include <QFutureInterfaceBase>
#include <QThread>

#include <dlfcn.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> g_open{false};
std::chrono::milliseconds g_hold{150};
std::mutex g_mutex;
std::condition_variable g_changed;
// Copies keep the futures' shared state alive while they are compared.
std::vector<QFutureInterfaceBase> g_attached;
int g_held = 0;
int g_attachedWhileHeld = 0;
int g_releases = 0;

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

template <class Fn>
Fn qtOwn(const char* symbol) {
    void* found = dlsym(RTLD_NEXT, symbol);
    if (!found) qFatal("continuation race hook: %s not found in Qt", symbol);
    return reinterpret_cast<Fn>(found);
}

bool attachedTo(const QFutureInterfaceBase& future) {
    for (const QFutureInterfaceBase& one : g_attached) {
        if (one == future) return true;
    }
    return false;
}

// The UI thread's side: attach only once the worker has marked the future
// finished, then tell the worker it may run what it now finds stored.
template <class Attach>
void attachInTheWindow(const QFutureInterfaceBase& future, Attach attach) {
    if (!g_open.load() || !onUiThread()) {
        attach();
        return;
    }
    const auto until = std::chrono::steady_clock::now() + g_hold;
    while (!future.isFinished() && std::chrono::steady_clock::now() < until) QThread::usleep(200);
    attach();
    {
        std::lock_guard lock(g_mutex);
        g_attached.push_back(future);
    }
    g_changed.notify_all();
}

}  // namespace

// Qt's own, as the app's code calls them: the hook stands in for them while
// the window is open and hands on to Qt's at once otherwise.
void QFutureInterfaceBase::runContinuation() const {
    using Own = void (*)(const QFutureInterfaceBase*);
    static const Own own = qtOwn<Own>("_ZNK20QFutureInterfaceBase15runContinuationEv");
    if (g_open.load() && !onUiThread()) {
        // The future is marked finished already: its continuations wait.
        std::unique_lock lock(g_mutex);
        ++g_held;
        const int releases = g_releases;
        if (g_changed.wait_for(lock, g_hold, [&] { return attachedTo(*this) || g_releases != releases; }) &&
            attachedTo(*this)) {
            ++g_attachedWhileHeld;
        }
    }
    own(this);
}

void QFutureInterfaceBase::setContinuation(std::function<void(const QFutureInterfaceBase&)> func) {
    using Own = void (*)(QFutureInterfaceBase*, std::function<void(const QFutureInterfaceBase&)>);
    static const Own own = qtOwn<Own>("_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EE");
    attachInTheWindow(*this, [&] { own(this, std::move(func)); });
}

void QFutureInterfaceBase::setContinuation(std::function<void(const QFutureInterfaceBase&)> func,
                                           QFutureInterfaceBasePrivate* continuationFutureData) {
    using Own =
        void (*)(QFutureInterfaceBase*, std::function<void(const QFutureInterfaceBase&)>, QFutureInterfaceBasePrivate*);
    static const Own own =
        qtOwn<Own>("_ZN20QFutureInterfaceBase15setContinuationESt8functionIFvRKS_EEP27QFutureInterfaceBasePrivate");
    attachInTheWindow(*this, [&] { own(this, std::move(func), continuationFutureData); });
}

namespace borvik::testing {

ContinuationRaceWindow::ContinuationRaceWindow(std::chrono::milliseconds hold) {
    std::lock_guard lock(g_mutex);
    g_hold = hold;
    g_held = 0;
    g_attachedWhileHeld = 0;
    g_attached.clear();
    g_open = true;
}

ContinuationRaceWindow::~ContinuationRaceWindow() {
    g_open = false;
    release();
    std::lock_guard lock(g_mutex);
    g_attached.clear();
}

int ContinuationRaceWindow::held() {
    std::lock_guard lock(g_mutex);
    return g_held;
}

int ContinuationRaceWindow::attachedWhileHeld() {
    std::lock_guard lock(g_mutex);
    return g_attachedWhileHeld;
}

void ContinuationRaceWindow::release() {
    {
        std::lock_guard lock(g_mutex);
        ++g_releases;
    }
    g_changed.notify_all();
}

}  // namespace borvik::testing
