#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

namespace borvik {

class AppButton;
class AppTextField;

// Asks for the current PIN: the entered text (also when empty), or none when
// cancelled or dismissed. Enter in the field confirms.
class AskPinDialog : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<QString>> show(QWidget* anchor, const QString& title);
    AskPinDialog(const QString& title);
    AppTextField* field() const { return m_field; }
    AppButton* confirmButton() const { return m_confirm; }

private:
    AppTextField* m_field;
    AppButton* m_confirm;
};

// Asks for a new PIN twice; validated on save: at least 4 digits, both equal.
// Gives the PIN, or none when cancelled.
class NewPinDialog : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<QString>> show(QWidget* anchor);
    NewPinDialog();
    AppTextField* firstField() const { return m_first; }
    AppTextField* secondField() const { return m_second; }
    void save();

private:
    AppTextField* m_first;
    AppTextField* m_second;
};

}  // namespace borvik
