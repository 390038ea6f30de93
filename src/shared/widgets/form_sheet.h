#pragma once

#include "core/utils/async_step.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/write_report.h"

#include <QFuture>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QVBoxLayout;

namespace borvik {

// The body of a bottom-sheet form: its content in a scrollable area with the
// sheet's padding; Escape asks the route to close. It also runs the save of
// every form sheet: nothing while busy, validate first, busy just before the
// write, close with the saved record on success, on failure clear the busy
// flag and show the error in the error snackbar, keeping the input.
// @code
//   class CustomerFormSheet : public FormSheet {
//     public:
//       static QFuture<std::optional<Customer>> show(QWidget* anchor) {
//           return OverlayRoute::present<Customer>(anchor, new CustomerFormSheet, OverlayRoute::Kind::sheet);
//       }
//       CustomerFormSheet() {
//           body()->addWidget(new SheetHandle(texts::customers::newCustomer()));
//           ...
//           addSaveButton(texts::customers::save(), [this] {
//               submit<Customer>([this] { return AppTextField::validateAll(this); },
//                                [this] { return controller->saveCustomer(...); });
//           });
//       }
//   };
// @endcode
class FormSheet : public QScrollArea {
    Q_OBJECT
public:
    explicit FormSheet(QWidget* parent = nullptr);
    // A sheet that shows records rather than editing them: its whole content
    // is a form sheet's padded, scrolling column, which this returns.
    static QVBoxLayout* fill(QWidget* sheet);

    // As tall as the content (the route caps it to the window); a scroll
    // area alone asks for a fixed few hundred pixels whatever it holds.
    QSize sizeHint() const override;

    // The column that holds the sheet's content.
    QVBoxLayout* body() const { return m_body; }

    // Whether Ctrl+Enter saves from any field (Enter moves field by field,
    // and saves from the last one), or only the button does.
    enum class SaveKeys { ctrlEnter, buttonOnly };
    // The save button at the foot of the sheet, with the rest of the sheet's
    // height below it: full width, named "saveButton", showing the spinner
    // while the sheet saves. It runs `save`, and so do the keys.
    AppButton* addSaveButton(const QString& label, std::function<void()> save, SaveKeys keys = SaveKeys::ctrlEnter);
    bool isBusy() const { return m_busy; }
    // Enter in the sheet's last field: saves as Ctrl+Enter does, or only
    // moves to Save where the button alone saves. False when the sheet has
    // no Save to take it (none, hidden or disabled).
    bool enterFromLastField();
    // Whether the user typed into any field; Escape then asks before the
    // typed text is dropped.
    virtual bool hasTypedInput() const;

    // Turns an error into its text for the snackbar; the default uses
    // describeError in the active language.
    using ErrorDescriber = std::function<QString(const std::exception_ptr&)>;
    void setErrorDescriber(ErrorDescriber describe) { m_describe = std::move(describe); }

    template <class T>
    void submit(const std::function<bool()>& validate, const std::function<QFuture<T>()>& write) {
        // A saved sheet is done: it is closing and never writes again.
        if (m_busy || m_saved) return;
        if (validate && !validate()) return;
        setBusy(true);
        // When the write has already finished (a fast database thread can
        // beat us here), the report runs right now, inside this call: the
        // sheet is then saved before submit returns, and m_saved keeps a
        // second save in the same call stack from writing again.
        onCanceledOn(runWrite<T>(
                         this, write, [this](T saved) { succeed(std::any(std::move(saved))); },
                         [this](const std::exception_ptr& error) { fail(error); }),
                     this, [this] { setBusy(false); });
    }

Q_SIGNALS:
    // Emitted with the saved record; a sheet shown on a route also closes it.
    void saved();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setBusy(bool busy);

private:
    void succeed(std::any saved);
    void fail(const std::exception_ptr& error);

    QVBoxLayout* m_body;
    void dismissAsking();
    void revealFocused(QWidget* focused);

    QPointer<AppButton> m_saveButton;
    std::function<void()> m_save;
    SaveKeys m_saveKeys = SaveKeys::ctrlEnter;
    bool m_asking = false;
    bool m_busy = false;
    bool m_saved = false;
    ErrorDescriber m_describe;
    FocusWatch m_focusWatch;
};

// The head of every sheet: a drag bar, then the title and an optional
// trailing element.
class SheetHandle : public QWidget {
    Q_OBJECT
public:
    explicit SheetHandle(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    void setTitle(const QString& title);

private:
    QLabel* m_title;
};

// A row of a detail sheet: the label 130 px wide, the value in the rest.
class DetailField : public QWidget {
    Q_OBJECT
public:
    DetailField(const QString& label, const QString& value, QWidget* parent = nullptr);
    void setTexts(const QString& label, const QString& value);

private:
    QLabel* m_label;
    QLabel* m_value;
};

}  // namespace borvik
