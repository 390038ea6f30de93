#pragma once

#include "core/state/provider.h"
#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "features/root/preference_storage.h"

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace borvik {

/**
 * A preference: a value in the state at once (its default), then the stored
 * value once read. Setting changes the state first, so every watcher shows it
 * at once, and writes afterwards.
 *
 * The restore reads its key once (it does not watch the store); it applies
 * the value only while the holder is still the current one, and only when a
 * value is stored and the rule accepts it (`fromStored` gives none to leave
 * the state as it is), and only when set() was not called meanwhile: a late
 * restore must not undo the user's newer choice. Its failure goes to the error reporter and leaves the
 * default. A failing write leaves the new state for this run and fails the
 * future that set() returns.
 */
template <class T>
class PreferenceController : public StateNotifier {
public:
    using FromStored = std::function<std::optional<T>(const QString&)>;
    using ToStored = std::function<QString(const T&)>;

    PreferenceController(Ref ref, QString key, T initial, FromStored fromStored, ToStored toStored)
        : m_ref(std::move(ref)),
          m_key(std::move(key)),
          m_state(std::move(initial)),
          m_fromStored(std::move(fromStored)),
          m_toStored(std::move(toStored)) {}

    const T& state() const { return m_state; }
    const QString& key() const { return m_key; }

    // Starts the restore; called by the holder's build right after making it.
    void restore() {
        runGuarded(QStringLiteral("restore ") + m_key, [&] {
            auto storage = m_ref.read(preferenceStorageProvider);
            thenOn(storage->read(m_key), this, [this](QFuture<std::optional<QString>> done) {
                runGuarded(QStringLiteral("restore ") + m_key, [&] {
                    const std::optional<QString> stored = done.result();  // rethrows a failed read
                    // A value the user set meanwhile is newer than the stored one.
                    if (!m_ref.mounted() || !stored || m_setBeforeRestore) {
                        return;
                    }
                    if (auto value = m_fromStored(*stored)) {
                        apply(std::move(*value));
                    }
                });
            });
        });
    }

    QFuture<void> set(T value) {
        m_setBeforeRestore = true;
        apply(value);
        try {
            return m_ref.container().read(preferenceStorageProvider)->write(m_key, m_toStored(value));
        } catch (...) {
            return QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
    }

protected:
    // Changes the state and tells the watchers; the place for side effects
    // that must happen before the watchers rebuild.
    virtual void apply(T value) {
        m_state = std::move(value);
        Q_EMIT changed();
    }

private:
    Ref m_ref;
    QString m_key;
    T m_state;
    FromStored m_fromStored;
    ToStored m_toStored;
    bool m_setBeforeRestore = false;
};

// A holder's build for a preference: the controller with its default, its
// stored value restored without waiting.
template <class C>
std::shared_ptr<C> makeRestored(Ref& ref) {
    auto controller = std::make_shared<C>(ref);
    controller->restore();
    return controller;
}

// Booleans are stored as "1" and "0"; any other text reads as false.
inline std::optional<bool> boolFromStored(const QString& text) { return text == QLatin1String("1"); }
inline QString boolToStored(const bool& value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace borvik
