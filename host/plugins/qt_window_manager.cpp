/*
 * Controls one widget and reports its events as signals. m_window turns null when the widget is
 * deleted, so methods that use it check it first and then do nothing or return an empty value.
 * Closes pass through eventFilter: m_preventClose decides whether one is held back, while
 * m_destroying, once set by destroy, lets it through.
 */
#include "plugins/qt_window_manager.h"

#include <QCloseEvent>
#include <QScreen>

#include <cmath>

namespace borvik {

namespace {

// Rounding up keeps the result from being smaller than asked: 800.2 x 600 becomes 801 x 600.
QSize roundedUp(const QSizeF& size) {
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// Rounds to the nearest pixel, halves away from zero: (10.5, -10.5) becomes (11, -11).
QPoint rounded(const QPointF& point) {
    return {static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y()))};
}

} // namespace

QtWindowManager::QtWindowManager(QWidget* window) : m_window(window) {
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

QtWindowManager::~QtWindowManager() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

void QtWindowManager::setOptions(const WindowOptions& options) {
    if (!m_window) {
        return;
    }
    if (!options.title.isNull()) {
        m_window->setWindowTitle(options.title);
    }
    if (options.minimumSize) {
        m_window->setMinimumSize(roundedUp(*options.minimumSize));
    }
    if (options.size) {
        m_window->resize(roundedUp(*options.size));
    }
    // Centring comes last because it needs the size set above.
    if (options.center) {
        const QScreen* screen = m_window->screen();
        if (screen) {
            // move() places the corner of the frame, so the frame is what gets centred, within the
            // area panels leave free.
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
    }
}

void QtWindowManager::setPosition(const QPointF& topLeft) {
    if (m_window) {
        m_window->move(rounded(topLeft));
    }
}

void QtWindowManager::show() {
    if (!m_window) {
        return;
    }
    if (m_window->isMinimized()) {
        m_window->showNormal();
    } else {
        m_window->show();
    }
}

void QtWindowManager::focus() {
    if (!m_window) {
        return;
    }
    if (m_window->isMinimized()) {
        // Clears only the minimized bit, so a window that was maximized comes back maximized.
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    }
    m_window->raise();
    m_window->activateWindow();
}

void QtWindowManager::hide() {
    if (m_window) {
        m_window->hide();
    }
}

bool QtWindowManager::isVisible() const {
    return m_window && m_window->isVisible();
}

void QtWindowManager::destroy() {
    if (!m_window || m_destroying) {
        return;
    }
    // Set before close(), whose event reaches eventFilter during that call. It is never reset, so
    // a second destroy() does nothing.
    m_destroying = true;
    // The host window ends the event loop when a close goes through; the
    // widgets themselves are deleted after the loop, never under a caller's feet.
    m_window->close();
}

QRectF QtWindowManager::bounds() const {
    if (!m_window) {
        return {};
    }
    // pos() includes the window frame and size() does not; setBounds takes the same mix, so saved
    // bounds can be passed back to it.
    return QRectF(QPointF(m_window->pos()), QSizeF(m_window->size()));
}

void QtWindowManager::setBounds(const QRectF& bounds) {
    if (!m_window) {
        return;
    }
    m_window->move(rounded(bounds.topLeft()));
    m_window->resize(roundedUp(bounds.size()));
}

void QtWindowManager::setPreventClose(bool prevent) {
    m_preventClose = prevent;
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Move: Q_EMIT moved(); break;
    case QEvent::Resize: Q_EMIT resized(); break;
    case QEvent::WindowActivate: Q_EMIT focused(); break;
    case QEvent::WindowDeactivate: Q_EMIT blurred(); break;
    case QEvent::Close:
        // A close begun by destroy() is not announced and ignores m_preventClose.
        if (m_destroying) {
            break;
        }
        if (m_preventClose) {
            Q_EMIT closeRequested();
            if (m_destroying) {
                // The app answered by closing for good (the tray icon is
                // gone): Qt drops a close() made inside a close event, so
                // this very close must go through.
                event->accept();
                break;
            }
            event->ignore();
            return true;
        }
        // Here the signal is only a notice: the event still goes on to the widget.
        Q_EMIT closeRequested();
        break;
    default: break;
    }
    return false;
}

} // namespace borvik

#include "moc_qt_window_manager.cpp"
