#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

namespace borvik {

class AppButton;

// A modal question: title, message, "Cancel" and a confirm button.
// @code
//   thenOn(ConfirmDialog::show(this, title, message, texts::debts::cancelDebt(), true), this,
//          [this](bool yes) { if (yes) cancelDebt(); });
// @endcode
class ConfirmDialog : public QWidget {
    Q_OBJECT
public:
    // True only for the confirm button; Escape, a click outside and
    // "Cancel" give false.
    static QFuture<bool> show(QWidget* anchor, const QString& title, const QString& message,
                              const QString& confirmLabel, bool destructive = false);

    AppButton* confirmButton() const { return m_confirm; }
    AppButton* cancelButton() const { return m_cancel; }

private:
    ConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel, bool destructive);

    AppButton* m_confirm;
    AppButton* m_cancel;
};

}  // namespace borvik
