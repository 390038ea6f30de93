#pragma once

class QWidget;

namespace borvik {

class AppRouter;
class ProviderContainer;

// The shell's four shortcuts, acting wherever the focus is inside `shell` and
// nowhere else: Ctrl+N new customer, Ctrl+D new debt, Ctrl+P new payment,
// Ctrl+F the customers page with its search field focused. Shift, Alt or the
// Meta key held means no match; auto-repeat repeats the action.
void installAppShortcuts(QWidget* shell, ProviderContainer& container, AppRouter& router);

}  // namespace borvik
