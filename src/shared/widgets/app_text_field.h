#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;

namespace borvik {

// The text after an edit and where the cursor goes.
struct TextEditResult {
    QString text;
    int cursor = 0;
};

// Rewrites every edit of a field (see MoneyInputFormatter).
using InputFormatter = std::function<TextEditResult(const QString& text, int cursor)>;

// Gives the error text for a value, or nothing when it is valid.
using FieldValidator = std::function<std::optional<QString>(const QString& text)>;


// A form field: a label above, the line edit, and one line below it for the
// validator's error or the help text. `validate()` runs the validator and
// shows its verdict; `validateAll` does so for every field under a widget.
// No character counter is ever shown, even with a maximum length.
// @code
//   auto* name = new AppTextField(texts::customers::name());
//   name->setValidator(required);
//   name->setAutofocus(true);
//   if (!AppTextField::validateAll(this)) return;
// @endcode
class AppTextField : public QWidget {
    Q_OBJECT
public:
    explicit AppTextField(const QString& label = {}, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString& text);

    void setLabel(const QString& label);
    void setHint(const QString& hint);
    // A help line shown below the field while there is no error.
    void setHelpText(const QString& help);
    void setValidator(FieldValidator validator) { m_validator = std::move(validator); }
    void setObscured(bool obscured);
    void setKeyboard(Qt::InputMethodHints hints);
    // What Enter does besides `submitted`: `next` moves to the next field.
    enum class KeyboardAction { none, next };
    void setKeyboardAction(KeyboardAction action) { m_keyboardAction = action; }
    void setPrefixIcon(const QIcon& icon);
    void setSuffixAction(QAction* action);
    // Takes the focus when first shown.
    void setAutofocus(bool autofocus) { m_autofocus = autofocus; }
    bool autofocus() const { return m_autofocus; }
    // Gives the edit the keyboard now, as the first showing would.
    void takeAutofocusNow();
    // Applied in order to every edit.
    void setInputFormatters(std::vector<InputFormatter> formatters) { m_formatters = std::move(formatters); }
    void setMaxLength(int maxLength);

    // Whether the user has typed into the field (text set by the program
    // does not count).
    bool typedInto() const { return m_typed; }

    // Runs the validator; shows its error (or clears it). True when valid.
    bool validate();
    QString errorText() const { return m_error; }
    // Validates every enabled field under `root` that is not hidden (all of
    // them, so each shows its error).
    static bool validateAll(QWidget* root);
    // What Enter does with `next`: the next field of the sheet or dialog, or
    // from its last field the sheet's Save.
    void focusNextField();

Q_SIGNALS:
    void submitted(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void applyFormatters(const QString& edited);
    void setErrorText(const QString& error);

    QLineEdit* m_edit;

private:
    void refreshFootnote();

    FieldValidator m_validator;
    std::vector<InputFormatter> m_formatters;
    bool m_autofocus = false;
    KeyboardAction m_keyboardAction = KeyboardAction::none;
    QAction* m_prefix = nullptr;
    QLabel* m_label;
    QLabel* m_footnote;
    QString m_help;
    QString m_error;
    bool m_focusedOnce = false;
    bool m_typed = false;
};

}  // namespace borvik
