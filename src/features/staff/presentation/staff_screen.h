#pragma once

#include "domain/entities/session.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace borvik {

class AppButton;
class AsyncArea;
class FrameTile;
class ProviderContainer;

/**
 * The owner's staff: the shop's users as the service lists them, with a menu
 * on each seller to change their password or switch them off or on, and the
 * button that adds a seller. One user (the owner alone) shows the solo panel;
 * a failed load shows the error with "Retry".
 */
class StaffScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The row of a user, by id; null when not shown.
    FrameTile* row(const QString& userId) const;
    AppButton* addButton() const { return m_add; }
    AsyncArea* area() const { return m_area; }
    // Runs a row's menu choice: "password", "deactivate" or "activate".
    void choose(const AuthUser& user, const QString& choice);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    FrameTile* buildRow(const AuthUser& user, const std::optional<QString>& myId);
    void setActive(const AuthUser& user, bool active);

    ProviderContainer& m_container;
    QLabel* m_title = nullptr;
    AsyncArea* m_area;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    AppButton* m_add;
};

}  // namespace borvik
