#pragma once

#include <QPointer>
#include <QPushButton>

#include <functional>

namespace borvik {

class ProgressSpinner;

// The filled button of the app. Enabled only with an action and while not
// loading; while loading it shows a spinner instead of its label. The label
// stays on one line and is cut with an ellipsis. A button that had the
// keyboard when it started loading has it again when it ends.
// @code
//   auto* save = new AppButton(texts::common::save(), this);
//   save->setAction([this] { save(); });
//   save->setLoading(true);
// @endcode
class AppButton : public QPushButton {
    Q_OBJECT
public:
    enum class Variant { filled, outlined, text, destructive };

    explicit AppButton(const QString& label = {}, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return m_label; }

    // No action (an empty function) shows the button disabled.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

    void setFullWidth(bool fullWidth);
    void setVariant(Variant variant);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void holdKeyboard();
    int iconRoom() const;

    QString m_label;
    std::function<void()> m_action;
    bool m_loading = false;
    bool m_usable = true;  // what refresh last decided, so it does not undo a screen's own setEnabled
    QPointer<QWidget> m_keyboardHeldBy;  // where the keyboard waits while the button cannot take it
    ProgressSpinner* m_spinner;
};

}  // namespace borvik
