#pragma once

#include "shared/widgets/app_icons.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace borvik {

class AppButton;

// A centred panel for "nothing here" and failed loads: icon, title, an
// optional message, and a button when both a label and an action are given.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(AppIcon icon, const QString& title, const QString& message = {},
               const QString& actionLabel = {}, std::function<void()> action = {}, QWidget* parent = nullptr);

    // The error panel of every list and detail area: "Error" and the text.
    static EmptyState* error(const QString& message, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& message, const QString& actionLabel = {});
    AppButton* button() const { return m_button; }

private:
    void refreshIcon();

    AppIcon m_icon;
    QLabel* m_iconLabel;
    QLabel* m_title;
    QLabel* m_message;
    AppButton* m_button = nullptr;
    QWidget* m_actionGap;
};

}  // namespace borvik
