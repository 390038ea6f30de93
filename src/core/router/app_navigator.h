#pragma once

#include "core/router/app_routes.h"
#include "core/router/focus_watch.h"

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;

namespace borvik {

class AppRouter;
class PageRegistry;
class ProviderContainer;

/**
 * The navigator: shows the router's current page. Pages outside the shell
 * stand alone; the shell's pages live in one stack per branch inside the shell
 * frame, each kept (with its pages' state) while another branch is shown.
 * Pages that are not routes are pushed on top of the current stack.
 *
 * @code
 * // A screen that is not a route ("CalendarScreen::open"):
 * QFuture<void> closed = AppNavigator::of(anchor)->push(new CalendarScreen(...));
 * AppNavigator::of(this)->pop(this);          // from inside the pushed page
 * @endcode
 */
class AppNavigator : public QWidget {
    Q_OBJECT
public:
    // Makes the shell frame around the branch stacks (the shell's layouts put
    // `branches` where the page goes).
    using ShellBuilder = std::function<QWidget*(ProviderContainer&, AppRouter&, QWidget* branches)>;

    AppNavigator(ProviderContainer& container, AppRouter& router, const PageRegistry& pages,
                 ShellBuilder shellBuilder, QWidget* parent = nullptr);
    ~AppNavigator() override;

    // The navigator that shows `anchor`, or none.
    static AppNavigator* of(QWidget* anchor);

    // The route page on screen now (not a pushed page). While the navigator
    // is held that is still the page shown before the location changed.
    QWidget* currentPage() const;
    QWidget* shell() const { return m_shell; }

    // The page in front: the last page pushed on the shown stack, else its
    // route page.
    QWidget* frontPage() const;

    // Shows `page` above the current page; completes when it is popped.
    QFuture<void> push(QWidget* page);
    void pop(QWidget* page);

    // While held, a change of location is only noted: the page it needs is
    // built on release. Start-up holds the navigator until its first frame is
    // on screen, so that frame costs only the page it shows, not the one the
    // restored session leads to.
    void hold();
    void release();

    // The keyboard's place when pages change: what holds it outside the
    // navigator (a sheet or dialog over it, a gate) keeps it; otherwise,
    // unless it is in the front page already, it goes there: to the widget
    // that page names as its focus proxy, else its first place in the Tab
    // order, with the focus ring showing. Runs after every change of the
    // shown page, as the navigator shows, and whenever the keyboard is left
    // nowhere or on something that shows none.
    void placeKeyboard();

private:
    struct Stack;
    void follow();
    void placeKeyboardSoon();
    // The current branch chosen again: its pushed pages go, its route page shows.
    void dropPushed(int branch);
    Stack& currentStack();
    void replaceRoutePage(Stack& stack, const QString& location);

    ProviderContainer& m_container;
    AppRouter& m_router;
    const PageRegistry& m_pages;
    ShellBuilder m_shellBuilder;
    QStackedWidget* m_top;
    std::unique_ptr<Stack> m_outside;
    QPointer<QWidget> m_shell;
    QStackedWidget* m_branchHost = nullptr;
    std::vector<std::unique_ptr<Stack>> m_branches;  // branch N at N - 1, while the shell shows
    Stack* m_shown = nullptr;  // the stack on screen
    bool m_held = false;
    FocusWatch m_focusWatch;
};

}  // namespace borvik
