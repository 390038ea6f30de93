#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace borvik {

// Where the onboarding-seen flag lives: the settings store of the current
// database. The root container wires it to `settingsStoreProvider`.
struct OnboardingFlagStore {
    std::function<QFuture<std::optional<QString>>(const QString& key)> read;
    std::function<QFuture<void>(const QString& key, const QString& value)> write;
};

// Whether the first-run introduction was left: loading until the first read
// ends, then true for a stored "1" and false for anything else; a failed read
// holds the error (the router counts that as seen).
class OnboardingSeenController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKey = "pref_onboarding_seen";

    // Starts reading the flag at once.
    explicit OnboardingSeenController(OnboardingFlagStore store, QObject* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<bool> value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }

    // The state turns true at once; the future ends when "1" is written and
    // carries the write's failure.
    QFuture<void> markSeen();

Q_SIGNALS:
    void changed();

private:
    OnboardingFlagStore m_store;
    bool m_loading = true;
    std::optional<bool> m_value;
    std::exception_ptr m_error;
};

}  // namespace borvik
