#pragma once

#include "core/state/provider.h"

#include <QToolButton>
#include <QWidget>

class QVBoxLayout;

namespace borvik {

/**
 * The bell: its badge counts what needs attention soon (the reminder items,
 * and the owner's bills, repayments and special days); a press opens the
 * notifications page.
 */
class NotificationsBell : public QToolButton {
    Q_OBJECT
public:
    explicit NotificationsBell(ProviderContainer& container, QWidget* parent = nullptr);
    QString badgeText() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    ProviderContainer& m_container;
    QString m_badge;
};

// The blocks of what the bell counts, each with a link to its full list.
class NotificationsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    // Pushes the page over the navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container);

private:
    void render();
    void goTo(const QString& routeName);

    ProviderContainer& m_container;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column;
};

}  // namespace borvik
