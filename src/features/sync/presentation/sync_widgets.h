#pragma once

#include "data/sync/sync_service.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace borvik {

class AppButton;
class ProgressSpinner;
class ProviderContainer;

// The app-bar badge: the sync state as an icon (a spinner while syncing) and
// the pending count (or "!" on an error); a click syncs now, or, while
// changes stay refused, opens Settings where they are listed.
class SyncIndicator : public QWidget {
    Q_OBJECT
public:
    explicit SyncIndicator(ProviderContainer& container, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QString countText() const;
    void tap();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The ring of keyboard focus (Tab reaches it; a click does not focus it).
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ProviderContainer& m_container;
    QLabel* m_icon;
    ProgressSpinner* m_spinner;
    QLabel* m_count;
    QString m_text;
};

class SyncFailuresPanel;

// The sync block of Settings: status row with "Sync now", the offline note,
// the failed entries with "Retry", and "Full reload".
class SyncSettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SyncSettingsSection(ProviderContainer& container, QWidget* parent = nullptr);

    bool isBusy() const { return m_busy; }
    SyncFailuresPanel* failures() const { return m_failures; }
    QString statusText() const;
    // The line on changes the service refused for the user's role; empty when hidden.
    QString undoneText() const;
    // What waits for another user of this computer; empty when nothing does.
    QString waitingText() const;
    void syncNow();
    void retryFailures();
    // Asks first; runs the reload when confirmed.
    void confirmFullReload();

private:
    void run(const std::function<QFuture<SyncOutcome>()>& action);
    void refresh();

    ProviderContainer& m_container;
    bool m_busy = false;
    QLabel* m_heading;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    ProgressSpinner* m_spinner;
    QToolButton* m_syncButton;
    QLabel* m_offlineNote;
    QLabel* m_undoneNote;
    QLabel* m_waitingNote;
    SyncFailuresPanel* m_failures;
    AppButton* m_fullReload;
};

}  // namespace borvik
