#include "top_level_window.h"

#include "os_integration.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace borvik {

class TopLevelWindow::Widget final : public QWidget {
public:
    explicit Widget(TopLevelWindow* owner) : m_owner(owner) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void forgetOwner() { m_owner = nullptr; }

protected:
    bool event(QEvent* event) override {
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
    TopLevelWindow* m_owner;
};

TopLevelWindow::TopLevelWindow() = default;

TopLevelWindow::~TopLevelWindow() {
    destroy();
}

bool TopLevelWindow::create(const QString& title, const QPoint& origin, const QSize& size) {
    destroy();
    m_window = new Widget(this);
    m_window->setWindowTitle(title);
    // Qt works in logical pixels already: the platform scales by the
    // monitor's DPI when the window is placed.
    m_window->move(origin);
    m_window->resize(size);
    updateTheme(m_window);
    if (!onCreate()) {
        destroy();
        return false;
    }
    return true;
}

bool TopLevelWindow::show() {
    if (!m_window) {
        return false;
    }
    m_window->showNormal();
    return true;
}

void TopLevelWindow::destroy() {
    if (!m_window) {
        return;
    }
    onDestroy();
    Widget* window = m_window;
    m_window = nullptr;
    window->forgetOwner();
    delete window;
}

void TopLevelWindow::setChildContent(QWidget* content) {
    if (!m_window || !content || content == m_child) {
        return;
    }
    if (m_child) {
        m_window->layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = content;
    m_window->layout()->addWidget(content);
    content->show();
    content->setFocus();
}

QRect TopLevelWindow::clientArea() const {
    return m_window ? m_window->contentsRect() : QRect();
}

QWidget* TopLevelWindow::window() const {
    return m_window;
}

void TopLevelWindow::updateTheme(QWidget* window) {
    if (const auto light = os::appsUseLightTheme()) {
        os::setDarkTitleBar(window, !*light);
    }
}

bool TopLevelWindow::messageHandler(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // The view takes the keyboard only when nothing inside it has it.
        // A window given the keyboard back (a dialog window closed over it,
        // another program left) keeps it where it was: taking it into the
        // view here would have Qt restore it there, not to the row or
        // button that had it, and Tab would start again at the top.
        if (m_child && !m_child->isAncestorOf(m_window->focusWidget())) {
            m_child->setFocus();
        }
        break;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        updateTheme(m_window);
        break;
    default: break;
    }
    return false;
}

void TopLevelWindow::handleClose() {
    // The widgets stay until the host destroys the window after the event
    // loop: code of the app may still be running further up the stack.
    if (m_quitOnClose) {
        QCoreApplication::quit();
    }
}

} // namespace borvik
