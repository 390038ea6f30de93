#pragma once

#include "shared/widgets/app_icons.h"

#include <QDate>
#include <QFuture>
#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace borvik {

// The date picker of the forms: a calendar in a dialog, limited to
// [first, last]. Arrow keys move the day, Enter picks it, Escape cancels.
// @code
//   thenOn(pickDate(this, m_debtDate, QDate(2020, 1, 1), lastAllowedDate(5)), this,
//          [this](std::optional<QDate> picked) { ... });
// @endcode
QFuture<std::optional<QDate>> pickDate(QWidget* anchor, const QDate& initial, const QDate& first, const QDate& last);

// 31 December of the current year + years.
QDate lastAllowedDate(int years);

// A read-only field that shows a date (or "No due date") and opens the picker
// when clicked or when Enter or Space is pressed; an optional clear button.
class DateTile : public QPushButton {
    Q_OBJECT
public:
    explicit DateTile(QWidget* parent = nullptr);
    // The icon in front; a calendar unless told otherwise.
    void setIcon(AppIcon icon);
    void setLabel(const QString& label);
    void setValue(const QString& value);
    QString value() const;
    // Shows a clear button that runs `clear` while set.
    void setClearAction(std::function<void()> clear);
    void setClearVisible(bool visible);
    QToolButton* clearButton() const { return m_clear; }

private:
    QLabel* m_icon;
    QLabel* m_label;
    QLabel* m_value;
    QToolButton* m_clear;
    std::function<void()> m_onClear;
};

}  // namespace borvik
