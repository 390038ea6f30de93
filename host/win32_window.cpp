/*
 * Runs one top-level Qt widget on behalf of its owner object. The widget passes its events to the
 * owner's messageHandler() first and reports an accepted close through handleClose(). create() and
 * destroy() bracket the widget's life, and the other calls do nothing or return an empty result
 * while there is none.
 */
#include "win32_window.h"

#include "os_integration.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace borvik {

class Win32Window::TopLevel final : public QWidget {
public:
    explicit TopLevel(Win32Window* owner) : m_owner(owner) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void forgetOwner() { m_owner = nullptr; }

protected:
    bool event(QEvent* event) override {
        // Returning true here also skips closeEvent(), which QWidget::event() dispatches, so a
        // handled close never reaches handleClose().
        if (m_owner && m_owner->messageHandler(event)) {
            return true;
        }
        return QWidget::event(event);
    }

    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (m_owner) {
            m_owner->handleClose();
        }
    }

private:
    Win32Window* m_owner;
};

Win32Window::Win32Window() = default;

Win32Window::~Win32Window() {
    // Virtual calls no longer reach a subclass here: one that needs its own onDestroy() run must
    // call destroy() in its own destructor.
    destroy();
}

bool Win32Window::create(const QString& title, const QPoint& origin, const QSize& size) {
    destroy();
    m_window = new TopLevel(this);
    m_window->setWindowTitle(title);
    // Qt works in logical pixels already: the platform scales by the
    // monitor's DPI when the window is placed.
    m_window->move(origin);
    m_window->resize(size);
    updateTheme(m_window);
    if (!onCreate()) {
        // This runs onDestroy() too, so an override must cope with a half-finished onCreate().
        destroy();
        return false;
    }
    return true;
}

bool Win32Window::show() {
    if (!m_window) {
        return false;
    }
    m_window->showNormal();
    return true;
}

void Win32Window::destroy() {
    if (!m_window) {
        return;
    }
    onDestroy();
    TopLevel* window = m_window;
    m_window = nullptr;
    // Deleting the widget can still send it events; without an owner they no longer reach
    // messageHandler().
    window->forgetOwner();
    delete window;
}

void Win32Window::setChildContent(QWidget* content) {
    if (!m_window || !content || content == m_child) {
        return;
    }
    if (m_child) {
        m_window->layout()->removeWidget(m_child);
        // Deferred, since the old content may be the very widget whose event is being handled.
        m_child->deleteLater();
    }
    m_child = content;
    // The layout reparents the content to the window, which then deletes it along with itself.
    m_window->layout()->addWidget(content);
    content->show();
    content->setFocus();
}

QRect Win32Window::clientArea() const {
    return m_window ? m_window->contentsRect() : QRect();
}

QWidget* Win32Window::window() const {
    return m_window;
}

void Win32Window::updateTheme(QWidget* window) {
    // Without a known preference the title bar stays as it is.
    if (const auto light = os::appsUseLightTheme()) {
        os::setDarkTitleBar(window, !*light);
    }
}

bool Win32Window::messageHandler(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_child) {
            m_child->setFocus();
        }
        break;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        updateTheme(m_window);
        break;
    default: break;
    }
    // False even for the events acted on above, so QWidget still does its own handling.
    return false;
}

void Win32Window::handleClose() {
    // The widgets stay until the host destroys the window after the event
    // loop: code of the app may still be running further up the stack.
    if (m_quitOnClose) {
        QCoreApplication::quit();
    }
}

} // namespace borvik
