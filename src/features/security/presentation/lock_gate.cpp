#include "features/security/presentation/lock_gate.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "features/security/presentation/lock_screen.h"
#include "features/security/security_providers.h"
#include "shared/widgets/app_text_field.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace borvik {

namespace {

constexpr int kIdlePollMs = 20'000;

// What hides the program while the lock state is read. It paints every pixel
// of itself in the page colour of the theme (never a transparent one), so
// nothing of the page below shows through it, and Qt leaves out the widgets
// it covers when it draws: the start's first frame is this cover alone.
class LoadingCover final : public QWidget {
public:
    explicit LoadingCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("lockLoadingCover"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoMousePropagation);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter(this).fillRect(event->rect(), AppTheme::current().palette().color(QPalette::Window));
    }
};

}  // namespace

LockGate::LockGate(ProviderContainer& container, QWidget* child, QWidget* parent)
    : QWidget(parent), m_container(container), m_child(child), m_lastActivity(Clock::nowUtc()) {
    setObjectName(QStringLiteral("lockGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    m_idleTimer.setInterval(kIdlePollMs);
    connect(&m_idleTimer, &QTimer::timeout, this, guarded(QStringLiteral("idle lock"), [this] { pollIdle(); }));

    // Presses, wheel turns and keys anywhere in the window, the lock screen included.
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            guarded(QStringLiteral("lock lifecycle"), [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
                    onLifecycle(Lifecycle::hidden);
                } else if (state == Qt::ApplicationActive) {
                    onLifecycle(Lifecycle::resumed);
                }
            }));

    for (const ProviderBase* holder : std::initializer_list<const ProviderBase*>{
             &lockControllerProvider, &autoLockMinutesProvider, &pinExistsProvider}) {
        m_container.listen(*holder, this, [this] { refresh(); });
    }
    refresh();
}

LockGate::~LockGate() { qApp->removeEventFilter(this); }

LockScreen* LockGate::lockScreen() const { return m_screen; }

bool LockGate::isLocked() const {
    try {
        return m_container.read(lockControllerProvider)->isLocked();
    } catch (...) {
        return true;
    }
}

int LockGate::minutes() const {
    try {
        return m_container.read(autoLockMinutesProvider)->state();
    } catch (...) {
        return 0;
    }
}

bool LockGate::pinKnownSet() const {
    try {
        return m_container.read(pinExistsProvider)->state().valueOr(false);
    } catch (...) {
        return false;
    }
}

void LockGate::refresh() {
    try {
        auto controller = m_container.read(lockControllerProvider);
        connect(controller.get(), &LockController::unlocked, this, &LockGate::markActive, Qt::UniqueConnection);
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("lock state"));
    }
    const bool locked = isLocked();
    const bool poll = !locked && pinKnownSet() && minutes() >= 1;
    if (poll && !m_idleTimer.isActive()) {
        m_idleTimer.start();
    } else if (!poll) {
        m_idleTimer.stop();
    }
    // A disabled page takes no focus, no keys and no shortcuts: only what is
    // raised over it (the cover, the lock screen) is reachable while locked.
    m_child->setEnabled(!locked);
    const bool deciding = locked && stateLoading();
    if (deciding && !m_screen && !m_cover) {
        m_cover = new LoadingCover(this);
        m_cover->setGeometry(rect());
        m_cover->show();
        m_cover->raise();
    }
    if (!deciding && m_cover) {
        m_cover->hide();
        m_cover->deleteLater();
        m_cover = nullptr;
    }
    if (locked) closeOtherWindows();
    if (locked && !deciding && !m_screen) {
        m_screen = new LockScreen(m_container, this);
        m_screen->setGeometry(rect());
        m_screen->show();
        m_screen->raise();
        // The PIN is what the user types next.
        m_screen->pinField()->lineEdit()->setFocus(Qt::OtherFocusReason);
    } else if (!locked && m_screen) {
        // The screen, its PIN text and countdown go with every unlock.
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
    }
}

bool LockGate::belongsToLockScreen(const QWidget* widget) const {
    // Up through the owners, across window boundaries: the lock screen's own
    // dialogs (the log-out's confirmation) stay.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == m_screen || w == m_cover) return true;
    }
    return false;
}

void LockGate::closeOtherWindows() {
    QWidget* main = window();
    const auto other = [&](QWidget* w) {
        return w && w != main && w->isWindow() && w->isVisible() && w->windowType() != Qt::ToolTip &&
               !belongsToLockScreen(w);
    };
    // Modal dialogs first, the one on top first: a file dialog goes before the
    // dialog that opened it. A dialog is rejected, so whoever waits on it
    // hears "cancelled" and writes nothing.
    for (int guard = 0; guard < 64; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!other(modal)) break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
        if (modal->isVisible()) modal->hide();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!other(w)) continue;
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        if (w->isVisible()) w->hide();
    }
}

bool LockGate::stateLoading() const {
    try {
        return m_container.read(lockControllerProvider)->state().isLoading();
    } catch (...) {
        return false;
    }
}

void LockGate::markActive() { m_lastActivity = Clock::nowUtc(); }

void LockGate::pollIdle() {
    const int idleMinutes = minutes();
    if (idleMinutes <= 0) return;
    if (m_lastActivity.msecsTo(Clock::nowUtc()) >= qint64(idleMinutes) * 60'000) {
        m_container.read(lockControllerProvider)->lockNow();
    }
}

void LockGate::onLifecycle(Lifecycle state) {
    if (minutes() <= 0 || !pinKnownSet()) return;
    switch (state) {
    case Lifecycle::paused:
    case Lifecycle::hidden:
        if (!m_backgroundSince) m_backgroundSince = Clock::nowUtc();
        return;
    case Lifecycle::resumed: {
        const std::optional<QDateTime> since = std::exchange(m_backgroundSince, std::nullopt);
        if (since && since->msecsTo(Clock::nowUtc()) >= qint64(minutes()) * 60'000) {
            m_container.read(lockControllerProvider)->lockNow();
        }
        return;
    }
    case Lifecycle::other:
        return;
    }
}

bool LockGate::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::KeyPress: {
        // Input in any window of the program is the user at work: typing a
        // file name in a save dialog as much as a press in the main window.
        if (watched->isWidgetType() || watched->isWindowType()) markActive();
        break;
    }
    case QEvent::Show:
        // Nothing of the program may open above the lock: a message or a
        // dialog that a timer or a finished task brings up while locked goes
        // at once, as those open at the lock did.
        // Menus (the tray's "Exit" among them) and tips are left alone: nothing
        // behind the lock can open one.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && watched != window() &&
            static_cast<QWidget*>(watched)->windowType() != Qt::Popup &&
            static_cast<QWidget*>(watched)->windowType() != Qt::ToolTip && isLocked()) {
            QTimer::singleShot(0, this, [this] {
                if (isLocked()) closeOtherWindows();
            });
        }
        [[fallthrough]];
    case QEvent::Hide:
    case QEvent::WindowStateChange: {
        // The window hidden to the tray or minimised counts as the background.
        if (watched != window() || watched == this) break;
        runGuarded(QStringLiteral("lock lifecycle"), [&] {
            const QWidget* top = window();
            if (!top->isVisible() || top->isMinimized()) {
                onLifecycle(Lifecycle::hidden);
            } else if (event->type() != QEvent::Hide) {
                onLifecycle(Lifecycle::resumed);
            }
        });
        break;
    }
    default:
        break;
    }
    return false;
}

void LockGate::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_screen) m_screen->setGeometry(rect());
    if (m_cover) m_cover->setGeometry(rect());
}

}  // namespace borvik

#include "moc_lock_gate.cpp"
