#pragma once

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace borvik {

class LockScreen;
class ProviderContainer;

/**
 * The PIN lock around the shell and every page: the page fills the gate and,
 * while locked, the lock screen lies over the whole of it (the page stays
 * built underneath). While unlocked with a PIN and auto-lock on, an idle poll
 * every 20 s locks after the chosen minutes without activity; coming back
 * from the background after that long locks too.
 *
 * Locking rejects every dialog of the program (a file dialog cancelled
 * writes nothing) and hides its other windows; one that opens while locked
 * goes the same way.
 *
 * Activity is a mouse press, a wheel turn or a key press in any window of
 * the program, and an unlock: a keyboard-only user is not locked again seconds
 * after typing the PIN.
 *
 * While the lock state is still being read, a plain cover hides the page;
 * the lock screen itself is built only once the state says locked, so a
 * start without a PIN never pays for it before its first frame.
 */
class LockGate : public QWidget {
    Q_OBJECT
public:
    enum class Lifecycle { paused, hidden, resumed, other };

    LockGate(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr);
    ~LockGate() override;

    bool isLocked() const;
    LockScreen* lockScreen() const;
    QWidget* loadingCover() const { return m_cover; }
    bool idlePollRunning() const { return m_idleTimer.isActive(); }
    QDateTime lastActivity() const { return m_lastActivity; }

    // One tick of the idle poll (the timer calls it every 20 s).
    void pollIdle();
    // A change of the application's lifecycle (the window hidden, minimised,
    // shown again).
    void onLifecycle(Lifecycle state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void markActive();
    // Rejects every dialog and hides every other window of the program but
    // the main one and the lock screen's own: nothing stays usable above the
    // lock.
    void closeOtherWindows();
    bool belongsToLockScreen(const QWidget* widget) const;
    int minutes() const;
    bool pinKnownSet() const;
    bool stateLoading() const;

    ProviderContainer& m_container;
    QWidget* m_child;
    QPointer<LockScreen> m_screen;
    QPointer<QWidget> m_cover;
    QTimer m_idleTimer;
    QDateTime m_lastActivity;
    std::optional<QDateTime> m_backgroundSince;
};

}  // namespace borvik
