/*
 * Connects window, tray and end-hold events to one decision: whether a close hides the window,
 * waits or ends the program. applyCloseInterception keeps the window's prevent-close flag in step
 * with the preference, the tray and the holds, and onCloseRequested then acts on a close that was
 * held back. endWhenFree either destroys the window at once or covers it with a notice, in which
 * case onEndHoldsChanged destroys it after the last release. Window, tray and holds may each be
 * absent, so the code checks for them before use.
 */
#include "core/desktop/desktop_shell.h"

#include "core/desktop/end_holds.h"
#include "core/desktop/window_bounds.h"
#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/desktop_texts.h"
#include "platform/plugin_registry.h"
#include "platform/system_tray.h"
#include "platform/window_manager.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace borvik {

// Covers the whole window while it waits for work the end must finish: the
// screens under it are about to go, and the wait is all there is to say. It
// paints its own opaque ground, which no style sheet of a screen clears.
class EndWaitCover final : public QWidget {
public:
    explicit EndWaitCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("endWaitCover"));
        auto* column = new QVBoxLayout(this);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("endWaitNotice"));
        m_text->setAlignment(Qt::AlignCenter);
        m_text->setWordWrap(true);
        column->addWidget(m_text);
    }
    void say(const QString& text) { m_text->setText(text); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Window)); }

private:
    QLabel* m_text;
};

const Provider<bool> desktopCloseToTrayProvider("desktopCloseToTray", [](Ref&) { return std::make_shared<bool>(false); });

// Window, tray and holds are looked up first because the connections and the first tray set-up
// below depend on them. The child is placed without margins, so it fills the shell.
DesktopShell::DesktopShell(ProviderContainer& container, QWidget* child, DesktopShellOptions options, QWidget* parent)
    : QWidget(parent), m_container(container), m_options(std::move(options)), m_saveTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("desktopShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);

    if (m_options.boundsFilePath.isEmpty()) {
        m_options.boundsFilePath = WindowBounds::defaultFilePath();
    }
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(m_options.saveDelayMs);
    // The timer is single-shot and restarted by each move or resize, so with a 600 ms delay, moves
    // at 0, 200 and 500 ms lead to one save at about 1100 ms.
    connect(m_saveTimer, &QTimer::timeout, this, [this] { runGuarded(QStringLiteral("save bounds"), [this] { saveBounds(); }); });

    runGuarded(QStringLiteral("desktop shell"), [this] {
        auto context = m_container.read(engineContextProvider);
        m_window = context->plugins().get<WindowManager>();
        m_tray = context->plugins().get<SystemTray>();
        if (m_options.trayIconPath.isEmpty()) {
            m_options.trayIconPath = context->paths().assetsDir + QStringLiteral("/icons/tray_icon.ico");
        }
    });
    runGuarded(QStringLiteral("end holds"), [this] {
        m_endHolds = m_container.read(endHoldsProvider);
        connect(m_endHolds.get(), &EndHolds::changed, this, &DesktopShell::onEndHoldsChanged);
    });
    if (m_window) {
        connect(m_window, &WindowManager::moved, this, &DesktopShell::onMovedOrResized);
        connect(m_window, &WindowManager::resized, this, &DesktopShell::onMovedOrResized);
        connect(m_window, &WindowManager::closeRequested, this, &DesktopShell::onCloseRequested);
    }
    if (m_tray) {
        connect(m_tray, &SystemTray::leftClicked, this, &DesktopShell::onTrayLeftClicked);
        connect(m_tray, &SystemTray::rightClicked, this, &DesktopShell::onTrayRightClicked);
        connect(m_tray, &SystemTray::menuItemClicked, this, &DesktopShell::onTrayMenuItem);
    }
    // The tray's menu texts are fetched when the menu is built, so a language change has to build
    // it again.
    connect(AppL10n::notifier(), &L10nNotifier::changed, this,
            [this] { runGuarded(QStringLiteral("tray language"), [this] { setUpTrayIfLanguageChanged(); }); });
    m_container.listen(desktopCloseToTrayProvider, this, guarded(QStringLiteral("close to tray"), [this] {
                           applyCloseInterception();
                       }));
    // The second call is not redundant: without a tray, setUpTrayIfLanguageChanged returns before
    // it reaches applyCloseInterception, and a hold may already be taken.
    runGuarded(QStringLiteral("tray set-up"), [this] {
        setUpTrayIfLanguageChanged();
        applyCloseInterception();
    });
}

// A save still waiting is dropped here, not run; call flushPendingSave first if the last bounds
// matter.
DesktopShell::~DesktopShell() { m_saveTimer->stop(); }

bool DesktopShell::closeToTray() const {
    try {
        return *m_container.read(desktopCloseToTrayProvider);
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("close to tray"));
        return false;  // closing then really closes: never an invisible program
    }
}

void DesktopShell::setUpTrayIfLanguageChanged() {
    const L10nKind language = AppL10n::of().kind();
    // m_trayLanguage starts empty and so equals no language, which lets the first call through;
    // later calls do nothing until the language differs.
    if (!m_tray || m_trayLanguage == language) {
        return;
    }
    m_trayLanguage = language;
    // Stays false when there is no tray or the icon can't be set, and closing then never hides the
    // window.
    m_trayShown = m_tray->isAvailable() && m_tray->setIcon(m_options.trayIconPath);
    m_tray->setToolTip(QStringLiteral("Borvik"));
    m_tray->setContextMenu({TrayMenuItem::item(QStringLiteral("show"), texts::desktop::trayShow()),
                            TrayMenuItem::separatorItem(),
                            TrayMenuItem::item(QStringLiteral("exit"), texts::desktop::trayExit())});
    applyCloseInterception();
}

// Must run again whenever one of its inputs changes, because the window keeps the last flag it was
// given. With the preference off and no hold the flag is false and a close goes straight through;
// one hold is enough to make it true.
void DesktopShell::applyCloseInterception() {
    if (!m_window) {
        return;
    }
    // Hiding is only safe while a tray icon can bring the window back; work
    // the end must finish keeps the window too.
    m_window->setPreventClose((closeToTray() && m_trayShown && m_tray && m_tray->isAvailable()) ||
                              (m_endHolds && m_endHolds->held()));
}

void DesktopShell::endWhenFree() {
    if (!m_window) return;
    if (!m_endHolds || !m_endHolds->held()) {
        m_window->destroy();
        return;
    }
    // This emits changed, so onEndHoldsChanged runs before the notice exists on the first call;
    // that is why it checks m_endNotice, and why the text is set below.
    m_endHolds->requestEnd();
    // Said over everything else, and the window shown, so that nobody takes
    // the wait for a hang.
    if (!m_endNotice) m_endNotice = new EndWaitCover(this);
    m_endNotice->say(m_endHolds->why());
    // The cover is a child outside the layout, so it is sized by hand here and again in
    // resizeEvent.
    m_endNotice->setGeometry(rect());
    m_endNotice->show();
    m_endNotice->raise();
    showAndFocus();
}

// Runs for each hold taken or released and for the end request itself. With two holds and the end
// requested, the first release only changes the notice to the remaining work; the second destroys
// the window.
void DesktopShell::onEndHoldsChanged() {
    applyCloseInterception();
    if (!m_endHolds->endRequested()) return;
    if (m_endHolds->held()) {
        if (m_endNotice) m_endNotice->say(m_endHolds->why());
        return;
    }
    if (m_window) m_window->destroy();
}

void DesktopShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_endNotice) m_endNotice->setGeometry(rect());
}

void DesktopShell::onMovedOrResized() {
    m_saveTimer->start();  // restarts: only the last of a run of moves is saved
}

bool DesktopShell::hasPendingSave() const { return m_saveTimer->isActive(); }

void DesktopShell::flushPendingSave() {
    // Without a waiting save this does nothing; stopping the timer first keeps the same bounds
    // from being saved twice.
    if (m_saveTimer->isActive()) {
        m_saveTimer->stop();
        runGuarded(QStringLiteral("save bounds"), [this] { saveBounds(); });
    }
}

void DesktopShell::saveBounds() {
    if (m_window) {
        WindowBounds(m_options.boundsFilePath).save(m_window->bounds());
    }
}

void DesktopShell::onCloseRequested() {
    runGuarded(QStringLiteral("close"), [this] {
        if (!m_window || !m_window->isPreventClose()) {
            return;  // not intercepted: the window closes by itself
        }
        // Hiding comes first even while a hold is taken: the work goes on behind the tray and no
        // end is requested.
        if (closeToTray() && m_trayShown && m_tray && m_tray->isAvailable()) {
            m_window->hide();
        } else {
            // The tray went away (or the preference changed) since the close
            // was intercepted, or the close was kept for work the end must
            // finish: closing must still end the program.
            endWhenFree();
        }
    });
}

void DesktopShell::showAndFocus() {
    if (m_window) {
        m_window->show();
        m_window->focus();
    }
}

void DesktopShell::onTrayLeftClicked() {
    runGuarded(QStringLiteral("tray click"), [this] { showAndFocus(); });
}

void DesktopShell::onTrayRightClicked() {
    runGuarded(QStringLiteral("tray menu"), [this] {
        if (m_tray) {
            m_tray->popUpContextMenu();
        }
    });
}

// The keys are those given to setContextMenu; any other key is ignored.
void DesktopShell::onTrayMenuItem(const QString& key) {
    runGuarded(QStringLiteral("tray menu item"), [this, key] {
        if (key == QLatin1String("show")) {
            showAndFocus();
        } else if (key == QLatin1String("exit")) {
            // The icon goes and m_trayShown is cleared before the end is tried. If a hold delays
            // it, another close then leads back to endWhenFree instead of hiding a window that no
            // icon could bring back.
            if (m_tray) {
                m_tray->remove();
            }
            m_trayShown = false;
            applyCloseInterception();
            endWhenFree();
        }
    });
}

}  // namespace borvik

#include "moc_desktop_shell.cpp"
