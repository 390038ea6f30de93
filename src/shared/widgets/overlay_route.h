#pragma once

#include "core/router/focus_watch.h"

#include <QFrame>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <any>
#include <functional>
#include <memory>
#include <optional>

namespace borvik {

// Sheets, dialogs and message bars are drawn inside the window, above the
// navigator, so that the gates around the navigator (lock, quote) cover them.
// The shell marks the widget they belong to; without a mark the anchor's
// window is used. A marked host's window is made active again when a dialog
// window opened over it (a file dialog) closes.
namespace OverlayHost {
void mark(QWidget* host);
QWidget* hostFor(QWidget* anchor);
}  // namespace OverlayHost

// A modal overlay (dialog or bottom sheet): a scrim over the whole host that
// takes all input, with one panel. It closes with a result (`finish`) or
// without one (`dismiss`; Escape and a click on the scrim go through
// `requestDismiss`, which the content may answer). Screens present their
// sheets through `present`:
// @code
//   QFuture<std::optional<Customer>> CustomerFormSheet::show(QWidget* anchor) {
//       return OverlayRoute::present<Customer>(anchor, new CustomerFormSheet, OverlayRoute::Kind::sheet);
//   }
//   // inside the sheet, once saved:
//   OverlayRoute::of(this)->finish(customer);
// @endcode
class OverlayRoute : public QWidget {
    Q_OBJECT
public:
    enum class Kind { dialog, sheet };

    // Opens `content` (taken over) on the host of `anchor`. Without an anchor
    // nothing opens: the content is deleted and null returned.
    static OverlayRoute* open(QWidget* anchor, QWidget* content, Kind kind);

    template <class T>
    static QFuture<std::optional<T>> present(QWidget* anchor, QWidget* content, Kind kind) {
        auto promise = std::make_shared<QPromise<std::optional<T>>>();
        promise->start();
        OverlayRoute* route = open(anchor, content, kind);
        if (!route) {
            promise->addResult(std::nullopt);
            promise->finish();
            return promise->future();
        }
        route->m_resultHandler = [promise](const std::any& result) {
            std::optional<T> value;
            if (const T* typed = std::any_cast<T>(&result)) value = *typed;
            promise->addResult(value);
            promise->finish();
        };
        return promise->future();
    }

    // The route that shows `widget`, or null.
    static OverlayRoute* of(const QWidget* widget);
    // The routes open on a host, bottom first.
    static QList<OverlayRoute*> openOn(QWidget* host);

    QWidget* content() const { return m_content; }
    Kind kind() const { return m_kind; }

    // Closes with a result. A second close is ignored.
    void finish(std::any result);
    // Asks to close without a result; the pop guard may refuse.
    bool dismiss();
    // Consulted by dismiss(); returning false keeps the route open.
    void setPopGuard(std::function<bool()> guard) { m_popGuard = std::move(guard); }
    // The user's own ways of closing (Escape, a click on the scrim) call
    // this instead of dismiss(): content that must ask first (a form with
    // typed data) answers them, and dismisses once the user agrees.
    void setDismissRequest(std::function<void()> request) { m_dismissRequest = std::move(request); }
    // Escape or a click on the scrim: asks the content, or dismisses.
    void requestDismiss();

    ~OverlayRoute() override;

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Tab cycles inside the route: a modal overlay keeps the focus to itself.
    bool focusNextPrevChild(bool next) override;

private:
    OverlayRoute(QWidget* host, QWidget* content, Kind kind);
    void layoutPanel();
    void close(std::any result);
    // The last route open on its host, the one the keyboard belongs to.
    bool isInFront() const;
    // The route in front keeps the keyboard: focus that lands behind it, or
    // nowhere, comes back in.
    void keepKeyboardInFront(QWidget* now);
    void takeKeyboard();
    void rememberReturnPlace(QWidget* focus);
    QWidget* returnPlace() const;

    QPointer<QWidget> m_host;
    // Who had the keyboard before the route opened: it gets it back, so the
    // shell's shortcuts and the list's keys work again once the route closes.
    QPointer<QWidget> m_returnFocus;
    QPointer<QWidget> m_returnPage;
    QString m_returnName;
    // The route's own widget that last had the keyboard.
    QPointer<QWidget> m_keyboardInside;
    QWidget* m_content;
    QFrame* m_panel;
    Kind m_kind;
    bool m_closed = false;
    std::function<bool()> m_popGuard;
    std::function<void()> m_dismissRequest;
    std::function<void(const std::any&)> m_resultHandler;
    FocusWatch m_focusWatch;
};

}  // namespace borvik
