#pragma once

#include <QFuture>
#include <QPromise>

#include <memory>
#include <QWidget>

class QComboBox;
class QLabel;

namespace borvik {

class FrameTile;
class ProviderContainer;

/**
 * The Security block of Settings: "Set PIN" while no PIN is known to be set;
 * otherwise "Change PIN", "Remove PIN" and the auto-lock choice (Off, 1, 5,
 * 15 min). Changing or removing asks for the current PIN first; wrong PINs
 * here count in the same bookkeeping as the lock screen's. A change the
 * secure storage refused is shown as an error, never as done.
 */
class SecuritySection : public QWidget {
    Q_OBJECT
public:
    explicit SecuritySection(ProviderContainer& container, QWidget* parent = nullptr);

    FrameTile* setTile() const { return m_set; }
    FrameTile* changeTile() const { return m_change; }
    FrameTile* removeTile() const { return m_remove; }
    FrameTile* autoLockTile() const { return m_autoLock; }
    QComboBox* autoLockChoice() const { return m_minutes; }

    // The three flows; each completes when it has ended (done or not).
    QFuture<void> runSet();
    QFuture<void> runChange();
    QFuture<void> runRemove();

private:
    QFuture<bool> verifyCurrent();
    void afterPinChange(const QString& success, QFuture<void> change, std::shared_ptr<QPromise<void>> promise);
    void refresh();
    void retranslate();

    ProviderContainer& m_container;
    QLabel* m_title;
    FrameTile* m_set;
    FrameTile* m_change;
    FrameTile* m_remove;
    FrameTile* m_autoLock;
    QComboBox* m_minutes;
};

}  // namespace borvik
