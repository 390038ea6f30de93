/*
 * Defines the shell's three providers and binds key sequences to their contents. Each shortcut is
 * a child of the shell and, when pressed, first checks that the shell still exists and that no
 * overlay is open, then runs its action. The form shortcuts look up their callback in ShellActions
 * at the moment of the key press, so a callback bound after installation still takes effect.
 * Ctrl+F goes through the router and the search counter instead.
 */
#include "features/shell/app_shortcuts.h"

#include "core/router/app_router.h"
#include "core/state/uncaught_errors.h"
#include "features/shell/shell_actions.h"
#include "shared/widgets/overlay_route.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace borvik {

const Provider<ShellActions> shellActionsProvider("shellActions", [](Ref&) { return std::make_shared<ShellActions>(); });

const Provider<ShellHooks> shellHooksProvider("shellHooks", [](Ref&) { return std::make_shared<ShellHooks>(); });

const Provider<SearchFocusRequest> searchFocusRequestProvider("searchFocusRequest",
                                                              [](Ref&) { return std::make_shared<SearchFocusRequest>(); });

namespace {

// A sheet or dialog open on the shell's overlay host owns the keyboard: the
// shell's shortcuts wait until it is closed.
bool overlayOpen(QWidget* shell) {
    // A shell without an overlay host counts as having nothing open, so its shortcuts stay active.
    QWidget* host = OverlayHost::hostFor(shell);
    return host && !OverlayRoute::openOn(host).isEmpty();
}

void addShortcut(QWidget* shell, const QKeySequence& keys, const QString& name, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, shell);
    shortcut->setObjectName(name);
    // Limits the keys to focus in the shell or its children; Qt's default context would answer
    // anywhere in the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    QPointer<QWidget> guardedShell = shell;
    QObject::connect(shortcut, &QShortcut::activated, shell,
                     guarded(name, [guardedShell, action = std::move(action)] {
                         if (!guardedShell || overlayOpen(guardedShell)) return;
                         action();
                     }));
}

void openForm(ProviderContainer& container, ShellActions::Open ShellActions::*form, QWidget* shell) {
    // The member pointer picks the callback, so one function serves all the forms. An empty
    // std::function tests false and the key press is ignored.
    if (const auto& open = (*container.read(shellActionsProvider)).*form) {
        open(shell, container);
    }
}

}  // namespace

void installAppShortcuts(QWidget* shell, ProviderContainer& container, AppRouter& router) {
    QPointer<QWidget> anchor = shell;
    // The actions keep plain pointers to the container and the router, so both must outlive the
    // shell's shortcuts.
    ProviderContainer* c = &container;
    AppRouter* r = &router;
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newCustomerShortcut"),
                [c, anchor] { openForm(*c, &ShellActions::newCustomer, anchor); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("newDebtShortcut"),
                [c, anchor] { openForm(*c, &ShellActions::newDebt, anchor); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("newPaymentShortcut"),
                [c, anchor] { openForm(*c, &ShellActions::newPayment, anchor); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_M), QStringLiteral("voiceEntryShortcut"),
                [c, anchor] { openForm(*c, &ShellActions::voiceEntry, anchor); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("focusSearchShortcut"), [c, r] {
        // Navigation comes before the request, so the customers page is already asked for when the
        // counter changes.
        r->goNamed(QStringLiteral("customers"));
        c->read(searchFocusRequestProvider)->request();
    });
}

}  // namespace borvik
