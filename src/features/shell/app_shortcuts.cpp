#include "features/shell/app_shortcuts.h"

#include "core/router/app_router.h"
#include "core/state/uncaught_errors.h"
#include "features/shell/shell_actions.h"
#include "shared/widgets/overlay_route.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace borvik {

ShellActions& shellActions() {
    static ShellActions actions;
    return actions;
}

ShellHooks& shellHooks() {
    static ShellHooks hooks;
    return hooks;
}

const Provider<SearchFocusRequest> searchFocusRequestProvider("searchFocusRequest",
                                                              [](Ref&) { return std::make_shared<SearchFocusRequest>(); });

namespace {

// A sheet or dialog open on the shell's overlay host owns the keyboard: the
// shell's shortcuts wait until it is closed.
bool overlayOpen(QWidget* shell) {
    QWidget* host = OverlayHost::hostFor(shell);
    return host && !OverlayRoute::openOn(host).isEmpty();
}

void addShortcut(QWidget* shell, const QKeySequence& keys, const QString& name, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, shell);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    QPointer<QWidget> guardedShell = shell;
    QObject::connect(shortcut, &QShortcut::activated, shell,
                     guarded(name, [guardedShell, action = std::move(action)] {
                         if (!guardedShell || overlayOpen(guardedShell)) return;
                         action();
                     }));
}

void openForm(ShellActions::Open ShellActions::*form, QWidget* shell, ProviderContainer& container) {
    if (const auto& open = shellActions().*form) {
        open(shell, container);
    }
}

}  // namespace

void installAppShortcuts(QWidget* shell, ProviderContainer& container, AppRouter& router) {
    QPointer<QWidget> anchor = shell;
    ProviderContainer* c = &container;
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newCustomerShortcut"),
                [anchor, c] { openForm(&ShellActions::newCustomer, anchor, *c); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("newDebtShortcut"),
                [anchor, c] { openForm(&ShellActions::newDebt, anchor, *c); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("newPaymentShortcut"),
                [anchor, c] { openForm(&ShellActions::newPayment, anchor, *c); });
    AppRouter* r = &router;
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("focusSearchShortcut"), [c, r] {
        r->goNamed(QStringLiteral("customers"));
        c->read(searchFocusRequestProvider)->request();
    });
}

}  // namespace borvik
