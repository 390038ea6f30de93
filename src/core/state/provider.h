#pragma once

#include "core/state/async_value.h"
#include "core/state/retry_policy.h"
#include "core/utils/async_step.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace borvik {

class ProviderContainer;
class Ref;

// Base of every controller: an object with a state that screens and other
// holders follow. A controller emits changed() after each change of its state;
// the container then rebuilds the holders that watch it and tells its listeners.
class StateNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// The async controllers' common part the container needs without knowing T:
// the value to carry over when the holder is rebuilt (a retry, a reload).
class AsyncControllerBase : public StateNotifier {
    Q_OBJECT
public:
    using StateNotifier::StateNotifier;
    virtual std::shared_ptr<void> snapshot() const = 0;
};

struct BuiltValue {
    std::shared_ptr<void> value;
    StateNotifier* notifier = nullptr;
};

template <class T>
BuiltValue makeBuiltValue(std::shared_ptr<T> value) {
    BuiltValue built;
    if constexpr (std::is_base_of_v<StateNotifier, T>) {
        built.notifier = value.get();
    }
    built.value = std::move(value);
    return built;
}

// A named holder: a description of how to make one shared value. The value
// itself lives in a container, made on first read. Holders are defined once,
// as globals, and identified by their address.
// How long a holder's value lives: until invalidated, or (for a holder made
// per key, one per customer viewed, say) only while a listener or another
// holder follows it: once the last of them goes, the value is released, live
// queries and all, and its next read makes it again.
enum class ProviderLife { kept, whileFollowed };

class ProviderBase {
public:
    explicit ProviderBase(QString name, ProviderLife life = ProviderLife::kept)
        : m_name(std::move(name)), m_life(life) {}
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const QString& name() const { return m_name; }
    virtual BuiltValue build(Ref& ref) const = 0;

    ProviderLife life() const { return m_life; }

private:
    QString m_name;
    ProviderLife m_life;
};

/**
 * A holder of one shared value of type T, made by its build function.
 *
 * @code
 * const Provider<SettingsStore> settingsStoreProvider("settingsStore", [](Ref& ref) {
 *     return std::make_shared<SettingsStore>(*ref.watch(databaseProvider));
 * });
 * auto store = container.read(settingsStoreProvider);
 * @endcode
 */
template <class T>
class Provider : public ProviderBase {
public:
    using Build = std::function<std::shared_ptr<T>(Ref&)>;
    Provider(QString name, Build build, ProviderLife life = ProviderLife::kept)
        : ProviderBase(std::move(name), life), m_build(std::move(build)) {}

    BuiltValue build(Ref& ref) const override { return makeBuiltValue<T>(m_build(ref)); }

private:
    Build m_build;
};

namespace detail {
struct ProviderEntry;
}

// What a holder's build function gets: the way to read and watch other
// holders, register clean-up, and (for async controllers) report how the
// build went. A copy stays usable after the build returns; once the value is
// disposed, mounted() turns false and watch/read throw.
class Ref {
public:
    Ref(ProviderContainer* container, detail::ProviderEntry* entry, std::shared_ptr<bool> alive)
        : m_container(container), m_entry(entry), m_alive(std::move(alive)) {}

    template <class T>
    std::shared_ptr<T> watch(const Provider<T>& provider) const {
        return std::static_pointer_cast<T>(watchErased(provider));
    }
    template <class T>
    std::shared_ptr<T> read(const Provider<T>& provider) const {
        return std::static_pointer_cast<T>(readErased(provider));
    }

    void onDispose(std::function<void()> callback) const;
    bool mounted() const { return m_alive && *m_alive; }
    ProviderContainer& container() const { return *m_container; }

    // For async controllers: a failed first load asks the container to retry the
    // build. True when a retry is scheduled (the holder stays loading), false
    // when the policy gives up (the holder should hold the error).
    bool scheduleRetry(const std::exception_ptr& error) const;
    void buildSucceeded() const;
    // The value the holder had before this build (a shared_ptr<T> for an
    // AsyncController<T>), so a reload can show it while loading.
    std::shared_ptr<void> previousSnapshot() const;

private:
    std::shared_ptr<void> watchErased(const ProviderBase& provider) const;
    std::shared_ptr<void> readErased(const ProviderBase& provider) const;
    void requireMounted() const;

    ProviderContainer* m_container;
    detail::ProviderEntry* m_entry;
    std::shared_ptr<bool> m_alive;
};

// Replaces a holder's build function in one container (tests, previews).
struct ProviderOverride {
    const ProviderBase* provider;
    std::function<BuiltValue(Ref&)> build;
};

template <class T, class F>
ProviderOverride overrideWith(const Provider<T>& provider, F build) {
    return {&provider, [build = std::move(build)](Ref& ref) { return makeBuiltValue<T>(std::shared_ptr<T>(build(ref))); }};
}

template <class T>
ProviderOverride overrideWithValue(const Provider<T>& provider, std::shared_ptr<T> value) {
    return {&provider, [value = std::move(value)](Ref&) { return makeBuiltValue<T>(value); }};
}

// Fires retries on a QTimer: the production scheduler.
class TimerRetryScheduler : public RetryScheduler {
public:
    void schedule(int delayMs, std::function<void()> callback) override;
};

/**
 * The root container: the shared values of the process, made on first read
 * and kept until invalidated. When a holder is invalidated (or a controller it
 * holds changes), every holder that watched it is disposed and made again on
 * its next read, and listeners of all of them are told.
 *
 * @code
 * ProviderContainer container;                    // start-up: no overrides
 * ProviderContainer test({overrideWithValue(databaseProvider, db)}, fakeScheduler);
 * container.listen(themeModeProvider, this, [this] { applyTheme(); });
 * @endcode
 */
class ProviderContainer : public QObject {
    Q_OBJECT
public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {},
                               std::shared_ptr<RetryScheduler> scheduler = nullptr, QObject* parent = nullptr);
    ~ProviderContainer() override;

    template <class T>
    std::shared_ptr<T> read(const Provider<T>& provider) {
        return std::static_pointer_cast<T>(readErased(provider));
    }

    // Disposes the holder's value and the values of everything that watched it;
    // each is made again on its next read.
    void invalidate(const ProviderBase& provider);

    // Calls `onChange` whenever the holder's value is replaced, disposed or its
    // controller changes, for as long as `context` lives. The callback reads the
    // holder again itself. Exceptions it throws are reported, never passed on.
    void listen(const ProviderBase& provider, QObject* context, std::function<void()> onChange);

    bool isBuilt(const ProviderBase& provider) const;

    // The container of the running program, set by start-up.
    static ProviderContainer* root();
    static void setRoot(ProviderContainer* container);

private:
    friend class Ref;

    detail::ProviderEntry& entryFor(const ProviderBase& provider);
    std::shared_ptr<void> readErased(const ProviderBase& provider);
    void build(detail::ProviderEntry& entry);
    void dispose(detail::ProviderEntry& entry, std::vector<detail::ProviderEntry*>& affected, bool keepRetries);
    void notify(const std::vector<detail::ProviderEntry*>& affected);
    void onNotifierChanged(detail::ProviderEntry& entry);
    bool scheduleRetry(detail::ProviderEntry& entry, const std::exception_ptr& error);
    void retryNow(detail::ProviderEntry& entry);
    void releaseLaterIfUnfollowed(detail::ProviderEntry& entry);

    std::unordered_map<const ProviderBase*, std::function<BuiltValue(Ref&)>> m_overrides;
    std::unordered_map<const ProviderBase*, std::unique_ptr<detail::ProviderEntry>> m_entries;
    std::shared_ptr<RetryScheduler> m_scheduler;
    std::shared_ptr<bool> m_alive;
    quint64 m_nextListenerId = 1;
    bool m_destroying = false;
};

/**
 * A controller whose state is loading / value / error. load() takes the first
 * value from a future; when the future fails, the container retries the whole
 * build by the shared policy, and the holder stays loading with the value it
 * had before; when the policy gives up, it holds the error (and that value).
 */
template <class T>
class AsyncController : public AsyncControllerBase {
public:
    using AsyncControllerBase::AsyncControllerBase;

    const AsyncValue<T>& state() const { return m_state; }

    void setState(AsyncValue<T> state) {
        m_state = std::move(state);
        Q_EMIT changed();
    }
    void setValue(T value) { setState(AsyncValue<T>::data(std::move(value))); }

    std::shared_ptr<void> snapshot() const override {
        return m_state.hasValue() ? std::make_shared<T>(*m_state.value()) : nullptr;
    }

    // Starts the state as loading (with the previous value, if any) and fills it
    // from `future`. `ref` is the Ref of the build that made this controller.
    void load(const Ref& ref, QFuture<T> future) {
        std::optional<T> previous;
        if (auto snap = ref.previousSnapshot()) {
            previous = *std::static_pointer_cast<T>(snap);
        }
        m_state = AsyncValue<T>::loading(previous);
        whenDone(std::move(future), this, [this, ref](QFuture<T>& done) { finishLoad(ref, done); });
    }

private:
    void finishLoad(const Ref& ref, QFuture<T>& done) noexcept {
        if (!ref.mounted()) {
            return;
        }
        std::exception_ptr error;
        try {
            if (done.isCanceled() && done.resultCount() == 0) {
                // A cancelled future without an exception carries no result; result() would crash.
                done.waitForFinished();  // rethrows a stored exception, if any
                throw std::runtime_error("loading was cancelled");
            }
            T value = done.result();
            ref.buildSucceeded();
            setValue(std::move(value));
            return;
        } catch (...) {
            error = std::current_exception();
        }
        try {
            if (ref.scheduleRetry(error)) {
                return;  // still loading, previous value kept
            }
            setState(AsyncValue<T>::failure(error, m_state.value()));
        } catch (...) {
            reportUncaughtFromController(std::current_exception());
        }
    }
    static void reportUncaughtFromController(std::exception_ptr error);

    AsyncValue<T> m_state = AsyncValue<T>::loading();
};

void reportControllerError(std::exception_ptr error);

template <class T>
void AsyncController<T>::reportUncaughtFromController(std::exception_ptr error) {
    reportControllerError(std::move(error));
}

// A holder whose value is an AsyncController<T> filled from a future.
template <class T>
class FutureProvider : public Provider<AsyncController<T>> {
public:
    using Load = std::function<QFuture<T>(Ref&)>;
    FutureProvider(QString name, Load load)
        : Provider<AsyncController<T>>(std::move(name), [load = std::move(load)](Ref& ref) {
              auto controller = std::make_shared<AsyncController<T>>();
              controller->load(ref, load(ref));
              return controller;
          }) {}
};

// A holder whose value follows a source of values (a watched query): `start`
// subscribes, pushes each value with setValue, and unsubscribes in ref.onDispose.
template <class T>
class StreamProvider : public Provider<AsyncController<T>> {
public:
    using Start = std::function<void(Ref&, AsyncController<T>&)>;
    StreamProvider(QString name, Start start, ProviderLife life = ProviderLife::kept)
        : Provider<AsyncController<T>>(
              std::move(name),
              [start = std::move(start)](Ref& ref) {
                  auto controller = std::make_shared<AsyncController<T>>();
                  std::optional<T> previous;
                  if (auto snap = ref.previousSnapshot()) {
                      previous = *std::static_pointer_cast<T>(snap);
                  }
                  controller->setState(AsyncValue<T>::loading(previous));
                  start(ref, *controller);
                  return controller;
              },
              life) {}
};

}  // namespace borvik
