/*
 * Builds values on demand, caches them per provider, and tears them down when something they
 * depend on changes. A read runs the provider's function, or its override, with a Ref, and each
 * watch through that Ref links two entries in both directions. Invalidation, a notifier's signal,
 * a retry and an idle release follow those links through dispose, which collects the affected
 * entries for notify to report. Disposal leaves an entry unbuilt until the next read; a retry
 * alone rebuilds at once. Callbacks hold entries by reference, so an entry keeps its address even
 * while it has no value.
 */
#include "core/state/provider.h"

#include "core/state/uncaught_errors.h"

#include <QTimer>

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

namespace borvik {

namespace detail {

struct Listener {
    QPointer<QObject> context;
    std::function<void()> onChange;
};

// A failed build also counts as built: isBuilt is true, error is set and built is empty. The
// failure is thus cached until the entry is disposed.
struct ProviderEntry {
    const ProviderBase* provider = nullptr;
    BuiltValue built;
    bool isBuilt = false;
    bool building = false;
    std::exception_ptr error;
    // Made anew by each build and set to false on disposal, so a retry queued for an earlier build
    // can tell that it is stale.
    std::shared_ptr<bool> alive;
    std::set<ProviderEntry*> dependencies;
    std::set<ProviderEntry*> dependents;
    std::vector<std::function<void()>> disposers;
    // Taken from an async controller on disposal and dropped once the next build ends, whether
    // that build succeeded or not.
    std::shared_ptr<void> previousSnapshot;
    QMetaObject::Connection notifierConnection;
    std::map<quint64, Listener> listeners;
    int retryCount = 0;
    bool releaseQueued = false;
};

}  // namespace detail

using detail::ProviderEntry;

namespace {

ProviderContainer*& rootSlot() {
    static ProviderContainer* root = nullptr;
    return root;
}

}  // namespace

void reportControllerError(std::exception_ptr error) { reportUncaughtAt(std::move(error), QStringLiteral("holder")); }

void TimerRetryScheduler::schedule(int delayMs, std::function<void()> callback) {
    QTimer::singleShot(delayMs, [callback = std::move(callback)] { runGuarded(QStringLiteral("retry"), callback); });
}

// --- Ref ---

void Ref::requireMounted() const {
    if (!mounted()) {
        throw std::logic_error("a holder's Ref was used after the holder was disposed");
    }
}

std::shared_ptr<void> Ref::watchErased(const ProviderBase& provider) const {
    requireMounted();
    ProviderEntry& dependency = m_container->entryFor(provider);
    // There is one entry per provider, so comparing addresses is enough to find a self-watch.
    if (&dependency == m_entry) {
        throw std::logic_error("a holder cannot watch itself");
    }
    // Registered before the read, so a dependency that fails now still rebuilds
    // this holder once it recovers.
    m_entry->dependencies.insert(&dependency);
    dependency.dependents.insert(m_entry);
    try {
        return m_container->readErased(provider);
    } catch (const DependencyFailure&) {
        // Wrapped further down already; passing it on keeps the original cause from being nested
        // at each level.
        throw;
    } catch (const std::logic_error&) {
        throw;
    } catch (...) {
        // The new type tells the retry policy to leave this holder alone, while the cause stays
        // reachable.
        throw DependencyFailure("holder " + provider.name().toStdString() + " failed", std::current_exception());
    }
}

std::shared_ptr<void> Ref::readErased(const ProviderBase& provider) const {
    requireMounted();
    return m_container->readErased(provider);
}

void Ref::onDispose(std::function<void()> callback) const {
    requireMounted();
    m_entry->disposers.push_back(std::move(callback));
}

bool Ref::scheduleRetry(const std::exception_ptr& error) const {
    return mounted() && m_container->scheduleRetry(*m_entry, error);
}

// Makes the next failure start from the shortest wait again. With three retries counted the next
// wait would be 1600 ms; after the reset it is 200 ms.
void Ref::buildSucceeded() const {
    if (mounted()) {
        m_entry->retryCount = 0;
    }
}

std::shared_ptr<void> Ref::previousSnapshot() const { return mounted() ? m_entry->previousSnapshot : nullptr; }

// --- ProviderContainer ---

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides, std::shared_ptr<RetryScheduler> scheduler,
                                     QObject* parent)
    : QObject(parent),
      m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<TimerRetryScheduler>()),
      m_alive(std::make_shared<bool>(true)) {
    for (auto& o : overrides) {
        // If a provider is listed twice, the last override wins.
        m_overrides[o.provider] = std::move(o.build);
    }
}

ProviderContainer::~ProviderContainer() {
    // Set before the disposals: reads now throw, while notify and the idle release do nothing. The
    // shared flag below stops retries the scheduler still holds.
    m_destroying = true;
    *m_alive = false;
    if (rootSlot() == this) {
        rootSlot() = nullptr;
    }
    std::vector<ProviderEntry*> ignored;
    for (auto& [provider, entry] : m_entries) {
        dispose(*entry, ignored, false);
    }
}

ProviderContainer* ProviderContainer::root() { return rootSlot(); }
void ProviderContainer::setRoot(ProviderContainer* container) { rootSlot() = container; }

// The entry is allocated on its own, so references to it survive later growth of the map.
ProviderEntry& ProviderContainer::entryFor(const ProviderBase& provider) {
    auto& slot = m_entries[&provider];
    if (!slot) {
        slot = std::make_unique<ProviderEntry>();
        slot->provider = &provider;
    }
    return *slot;
}

bool ProviderContainer::isBuilt(const ProviderBase& provider) const {
    auto it = m_entries.find(&provider);
    return it != m_entries.end() && it->second->isBuilt;
}

std::shared_ptr<void> ProviderContainer::readErased(const ProviderBase& provider) {
    if (m_destroying) {
        throw std::logic_error("the container is being destroyed");
    }
    ProviderEntry& entry = entryFor(provider);
    if (!entry.isBuilt) {
        build(entry);
    }
    if (entry.error) {
        std::rethrow_exception(entry.error);
    }
    return entry.built.value;
}

// Exceptions from the build function are stored in the entry, not thrown. Only the cycle check
// throws, and it lands in the build that asked for this entry.
void ProviderContainer::build(ProviderEntry& entry) {
    if (entry.building) {
        throw std::logic_error("holders watch each other in a cycle: " + entry.provider->name().toStdString());
    }
    entry.building = true;
    entry.alive = std::make_shared<bool>(true);
    entry.error = nullptr;
    Ref ref(this, &entry, entry.alive);
    try {
        auto it = m_overrides.find(entry.provider);
        entry.built = it != m_overrides.end() ? it->second(ref) : entry.provider->build(ref);
    } catch (...) {
        entry.error = std::current_exception();
        entry.built = {};
    }
    entry.building = false;
    entry.isBuilt = true;
    entry.previousSnapshot.reset();
    if (entry.error) {
        scheduleRetry(entry, entry.error);
        return;
    }
    if (entry.built.notifier) {
        // Connected after the build has returned, so changes signalled while the value was being
        // made notify nobody.
        entry.notifierConnection = connect(entry.built.notifier, &StateNotifier::changed, this,
                                           [this, &entry] { onNotifierChanged(entry); });
    }
}

void ProviderContainer::dispose(ProviderEntry& entry, std::vector<ProviderEntry*>& affected, bool keepRetries) {
    // Besides skipping unbuilt entries, this ends the recursion when entries depend on each other
    // in a cycle, as the flag is cleared before dependents are visited.
    if (!entry.isBuilt) {
        return;
    }
    entry.isBuilt = false;
    if (entry.alive) {
        *entry.alive = false;
    }
    affected.push_back(&entry);
    // Dependents go first: their clean-up may still use this value.
    auto dependents = entry.dependents;
    // Each dependent erases itself from this set while it is disposed, so the loop must walk the
    // copy.
    entry.dependents.clear();
    for (ProviderEntry* dependent : dependents) {
        dispose(*dependent, affected, false);
    }
    // Reverse order lets a later clean-up still use what an earlier registration will release.
    for (auto it = entry.disposers.rbegin(); it != entry.disposers.rend(); ++it) {
        runGuarded(QStringLiteral("dispose ") + entry.provider->name(), *it);
    }
    entry.disposers.clear();
    QObject::disconnect(entry.notifierConnection);
    if (auto* async = qobject_cast<AsyncControllerBase*>(entry.built.notifier)) {
        entry.previousSnapshot = async->snapshot();
    }
    for (ProviderEntry* dependency : entry.dependencies) {
        dependency->dependents.erase(&entry);
        releaseLaterIfUnfollowed(*dependency);
    }
    entry.dependencies.clear();
    // Dropped only now, because the disposers and the snapshot above still need the value.
    entry.built = {};
    entry.error = nullptr;
    if (!keepRetries) {
        entry.retryCount = 0;
    }
}

void ProviderContainer::notify(const std::vector<ProviderEntry*>& affected) {
    if (m_destroying) {
        return;
    }
    // Copy first: a listener may read holders, invalidate others or add listeners.
    std::vector<std::pair<ProviderEntry*, quint64>> calls;
    for (ProviderEntry* entry : affected) {
        for (auto& [id, listener] : entry->listeners) {
            calls.emplace_back(entry, id);
        }
    }
    // A listener may delete the container, so the flag is held by a copy that outlives it.
    auto alive = m_alive;
    for (auto [entry, id] : calls) {
        if (!*alive) {
            return;
        }
        // Looked up again by id, since an earlier callback may have removed this listener or
        // destroyed its context.
        auto it = entry->listeners.find(id);
        if (it == entry->listeners.end() || !it->second.context) {
            continue;
        }
        // Copied so that a callback which removes its own listener does not destroy itself while
        // running.
        auto callback = it->second.onChange;
        runGuarded(QStringLiteral("listener of ") + entry->provider->name(), callback);
    }
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
    auto it = m_entries.find(&provider);
    if (it == m_entries.end()) {
        return;
    }
    std::vector<ProviderEntry*> affected;
    dispose(*it->second, affected, false);
    notify(affected);
}

// The entry keeps its value, as its controller only changed state; what was computed from it is
// disposed. Its own listeners run before those of its dependents.
void ProviderContainer::onNotifierChanged(ProviderEntry& entry) {
    std::vector<ProviderEntry*> affected{&entry};
    auto dependents = entry.dependents;
    entry.dependents.clear();
    for (ProviderEntry* dependent : dependents) {
        dispose(*dependent, affected, false);
    }
    notify(affected);
}

// Registers without building: the holder is made when somebody reads it.
void ProviderContainer::listen(const ProviderBase& provider, QObject* context, std::function<void()> onChange) {
    ProviderEntry& entry = entryFor(provider);
    const quint64 id = m_nextListenerId++;
    entry.listeners[id] = {context, std::move(onChange)};
    if (context) {
        connect(context, &QObject::destroyed, this, [this, &entry, id] {
            entry.listeners.erase(id);
            releaseLaterIfUnfollowed(entry);
        });
    }
}

void ProviderContainer::releaseLaterIfUnfollowed(ProviderEntry& entry) {
    if (entry.provider->life() != ProviderLife::whileFollowed || entry.releaseQueued || m_destroying) {
        return;
    }
    // Later, not now: a screen being rebuilt drops its listener and listens
    // again in one go, and a holder read during a build is watched right after.
    entry.releaseQueued = true;
    QTimer::singleShot(0, this, [this, &entry] {
        entry.releaseQueued = false;
        // Checked when the timer fires, because a new listener or dependent may have arrived since
        // it was queued.
        if (!entry.isBuilt || entry.building || !entry.listeners.empty() || !entry.dependents.empty()) {
            return;
        }
        std::vector<ProviderEntry*> affected;
        dispose(entry, affected, false);
        entry.previousSnapshot.reset();
        notify(affected);
    });
}

bool ProviderContainer::scheduleRetry(ProviderEntry& entry, const std::exception_ptr& error) {
    const auto delay = RetryPolicy::delayBeforeRetry(entry.retryCount, error);
    if (!delay) {
        return false;
    }
    std::weak_ptr<bool> buildAlive = entry.alive;
    auto containerAlive = m_alive;
    // The scheduler may outlive the container, so the callback tests its own copy of the flag
    // before it touches the entry.
    m_scheduler->schedule(*delay, [this, &entry, buildAlive, containerAlive] {
        auto stillCurrent = buildAlive.lock();
        // A holder invalidated meanwhile was rebuilt (or will be) on its own.
        if (!*containerAlive || !stillCurrent || !*stillCurrent) {
            return;
        }
        retryNow(entry);
    });
    return true;
}

void ProviderContainer::retryNow(ProviderEntry& entry) {
    const int retries = entry.retryCount + 1;
    std::vector<ProviderEntry*> affected;
    dispose(entry, affected, true);
    // Raised before the build, so another failure waits longer: the first failure waits 200 ms,
    // and a failed first retry then waits 400 ms.
    entry.retryCount = retries;
    build(entry);
    notify(affected);
}

}  // namespace borvik
