#include "features/security/presentation/lock_gate.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "features/security/presentation/lock_screen.h"
#include "features/security/security_providers.h"
#include "shared/widgets/app_text_field.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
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
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == window()) markActive();
        break;
    }
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Show: {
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
