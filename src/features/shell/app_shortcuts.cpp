#include "features/shell/app_shortcuts.h"

#include "core/router/app_router.h"
#include "core/state/uncaught_errors.h"
#include "features/shell/shell_actions.h"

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

void addShortcut(QWidget* shell, const QKeySequence& keys, const QString& name, std::function<void()> action) {
    auto* shortcut = new QShortcut(keys, shell);
    shortcut->setObjectName(name);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    QObject::connect(shortcut, &QShortcut::activated, shell, guarded(name, std::move(action)));
}

void openForm(std::function<void(QWidget*)> ShellActions::*form, QWidget* shell) {
    if (const auto& open = shellActions().*form) {
        open(shell);
    }
}

}  // namespace

void installAppShortcuts(QWidget* shell, ProviderContainer& container, AppRouter& router) {
    QPointer<QWidget> anchor = shell;
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_N), QStringLiteral("newCustomerShortcut"),
                [anchor] { openForm(&ShellActions::newCustomer, anchor); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("newDebtShortcut"),
                [anchor] { openForm(&ShellActions::newDebt, anchor); });
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("newPaymentShortcut"),
                [anchor] { openForm(&ShellActions::newPayment, anchor); });
    ProviderContainer* c = &container;
    AppRouter* r = &router;
    addShortcut(shell, QKeySequence(Qt::CTRL | Qt::Key_F), QStringLiteral("focusSearchShortcut"), [c, r] {
        r->goNamed(QStringLiteral("customers"));
        c->read(searchFocusRequestProvider)->request();
    });
}

}  // namespace borvik
