#include "core/router/app_navigator.h"

#include "core/router/app_router.h"
#include "core/router/guarded_build.h"
#include "core/router/page_registry.h"
#include "core/state/uncaught_errors.h"

#include <QApplication>
#include <QEvent>
#include <QPromise>
#include <QStackedLayout>
#include <QStackedWidget>

namespace borvik {

namespace {

// A page may be replaced from inside one of its own handlers (a button that
// navigates): it goes at the next turn of the event loop, never under its own feet.
void retire(QWidget* page) {
    if (!page) {
        return;
    }
    page->hide();
    if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) {
        stack->removeWidget(page);
    }
    page->deleteLater();
}

// A widget the user can see the keyboard on: shown, usable and one that
// takes the keyboard itself (a page holding it shows nothing).
bool showsKeyboard(const QWidget* w) {
    return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus;
}

// Runs a step each time the watched widget is shown.
class OnShown : public QObject {
public:
    OnShown(QWidget* watched, std::function<void()> step) : QObject(watched), m_step(std::move(step)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) m_step();
        return false;
    }

private:
    std::function<void()> m_step;
};

QWidget* firstKeyboardPlaceIn(QWidget* page) {
    QWidget* proxy = page->focusProxy();
    if (proxy && proxy->isVisible() && proxy->isEnabled()) return proxy;
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) return w;
    }
    return page;
}

}  // namespace

struct AppNavigator::Stack {
    QStackedWidget* widget = nullptr;
    QString location;
    QPointer<QWidget> routePage;
    struct Pushed {
        QPointer<QWidget> page;
        std::shared_ptr<QPromise<void>> closed;
    };
    std::vector<Pushed> pushed;

    void clearPushed() {
        for (auto& p : pushed) {
            p.closed->finish();
            retire(p.page);
        }
        pushed.clear();
    }
    ~Stack() {
        for (auto& p : pushed) {
            p.closed->finish();
        }
    }
};

AppNavigator::AppNavigator(ProviderContainer& container, AppRouter& router, const PageRegistry& pages,
                           ShellBuilder shellBuilder, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_router(router),
      m_pages(pages),
      m_shellBuilder(std::move(shellBuilder)),
      m_top(new QStackedWidget(this)),
      m_outside(std::make_unique<Stack>()) {
    setObjectName(QStringLiteral("navigator"));
    m_outside->widget = new QStackedWidget(m_top);
    m_top->addWidget(m_outside->widget);
    auto* layout = new QStackedLayout(this);
    layout->addWidget(m_top);
    connect(&m_router, &AppRouter::locationChanged, this, guarded(QStringLiteral("navigator"), [this] { follow(); }));
    connect(&m_router, &AppRouter::branchRestarted, this,
            guarded(QStringLiteral("navigator"), [this](int branch) { dropPushed(branch); }));
    // A widget that held the keyboard went (a pane replaced, a row rebuilt):
    // the keyboard is left nowhere, and keys would go nowhere either.
    // So is a window given the keyboard back on a widget that shows none (a
    // page, the shell). Not when the window itself loses the keyboard to
    // another window.
    m_focusWatch = FocusWatch(this, [this](QWidget*, QWidget* now) {
        if (showsKeyboard(now) || !isActiveWindow()) return;
        QMetaObject::invokeMethod(
            this, [this] {
                if (!showsKeyboard(QApplication::focusWidget()) && isActiveWindow()) placeKeyboard();
            },
            Qt::QueuedConnection);
    });
    // A page built while the window was hidden gets the keyboard as it shows.
    new OnShown(this, [this] { placeKeyboardSoon(); });
    follow();
}

AppNavigator::~AppNavigator() = default;

AppNavigator* AppNavigator::of(QWidget* anchor) {
    for (QWidget* w = anchor; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w)) {
            return navigator;
        }
    }
    return nullptr;
}

QWidget* AppNavigator::currentPage() const { return m_shown ? m_shown->routePage.data() : nullptr; }

QWidget* AppNavigator::frontPage() const {
    if (!m_shown) return nullptr;
    for (auto it = m_shown->pushed.rbegin(); it != m_shown->pushed.rend(); ++it) {
        if (it->page) return it->page;
    }
    return m_shown->routePage;
}

void AppNavigator::placeKeyboardSoon() {
    // After the page's own choice (a field that asks for the keyboard as it
    // shows, the search that Ctrl+F focuses).
    QMetaObject::invokeMethod(this, [this] { placeKeyboard(); }, Qt::QueuedConnection);
}

void AppNavigator::placeKeyboard() {
    QWidget* page = frontPage();
    if (!page || !page->isVisible()) return;
    QWidget* focus = window()->focusWidget();
    // A sheet, dialog or gate outside the navigator keeps it. The shell's
    // sidebar does not: Qt hands the keyboard of a page that hides to the
    // next stop of the Tab order, often a sidebar button, where Enter would
    // then act on something the user never chose.
    if (showsKeyboard(focus) && (!isAncestorOf(focus) || page->isAncestorOf(focus))) return;
    QWidget* place = firstKeyboardPlaceIn(page);
    place->setFocus(Qt::TabFocusReason);
    if (place != page) {
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
        place->update();
    }
}

AppNavigator::Stack& AppNavigator::currentStack() { return m_shown ? *m_shown : *m_outside; }

void AppNavigator::replaceRoutePage(Stack& stack, const QString& location) {
    stack.clearPushed();
    retire(stack.routePage);
    stack.routePage = nullptr;
    const AppRoute* route = m_router.routes().byPath(AppRoutes::matchedPath(location));
    PageContext context{m_container, m_router, route ? *route : m_router.route(), location};
    stack.routePage = m_pages.create(context);
    stack.location = location;
    stack.widget->addWidget(stack.routePage);
    stack.widget->setCurrentWidget(stack.routePage);
}

void AppNavigator::dropPushed(int branch) {
    if (m_held || branch < 1 || branch > int(m_branches.size()) || !m_branches[branch - 1]) {
        return;
    }
    Stack& stack = *m_branches[branch - 1];
    stack.clearPushed();
    if (stack.routePage) {
        stack.widget->setCurrentWidget(stack.routePage);
    }
    placeKeyboardSoon();
}

void AppNavigator::hold() { m_held = true; }

void AppNavigator::release() {
    if (!m_held) {
        return;
    }
    m_held = false;
    runGuarded(QStringLiteral("navigator"), [this] { follow(); });
}

void AppNavigator::follow() {
    if (m_held) {
        return;
    }
    const QString location = m_router.location();
    const int branch = m_router.currentBranch();
    if (branch == 0) {
        // Leaving the shell (signing out) removes it with all its branches.
        if (m_shell) {
            m_shown = m_outside.get();
            m_branches.clear();
            retire(m_shell);
            m_shell = nullptr;
            m_branchHost = nullptr;
        }
        if (m_outside->location != location || !m_outside->routePage) {
            replaceRoutePage(*m_outside, location);
        }
        m_top->setCurrentWidget(m_outside->widget);
        m_shown = m_outside.get();
        placeKeyboardSoon();
        return;
    }
    if (!m_shell) {
        // The outside page (splash, sign-in) is done with once the shell shows.
        m_outside->clearPushed();
        retire(m_outside->routePage);
        m_outside->routePage = nullptr;
        m_outside->location.clear();
        m_branchHost = new QStackedWidget;
        m_branchHost->setObjectName(QStringLiteral("branches"));
        for (int i = 0; i < m_router.routes().branchCount(); ++i) {
            m_branches.push_back(std::make_unique<Stack>());
            m_branches.back()->widget = new QStackedWidget(m_branchHost);
            m_branchHost->addWidget(m_branches.back()->widget);
        }
        QStackedWidget* host = m_branchHost;
        m_shell = buildGuarded(QStringLiteral("shell"),
                               [&] { return m_shellBuilder ? m_shellBuilder(m_container, m_router, host) : host; });
        m_top->addWidget(m_shell);
    }
    Stack& stack = *m_branches[branch - 1];
    if (stack.location != location || !stack.routePage) {
        replaceRoutePage(stack, location);
    }
    m_branchHost->setCurrentWidget(stack.widget);
    m_top->setCurrentWidget(m_shell);
    m_shown = &stack;
    placeKeyboardSoon();
}

QFuture<void> AppNavigator::push(QWidget* page) {
    Stack& stack = currentStack();
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    stack.pushed.push_back({page, closed});
    stack.widget->addWidget(page);
    stack.widget->setCurrentWidget(page);
    placeKeyboardSoon();
    return closed->future();
}

void AppNavigator::pop(QWidget* page) {
    std::vector<Stack*> stacks{m_outside.get()};
    for (auto& b : m_branches) {
        if (b) {
            stacks.push_back(b.get());
        }
    }
    for (Stack* stack : stacks) {
        for (auto it = stack->pushed.begin(); it != stack->pushed.end(); ++it) {
            if (it->page != page) {
                continue;
            }
            auto closed = it->closed;
            stack->pushed.erase(it);
            QWidget* below = stack->pushed.empty() ? stack->routePage.data() : stack->pushed.back().page.data();
            if (below) {
                stack->widget->setCurrentWidget(below);
            }
            retire(page);
            closed->finish();
            placeKeyboardSoon();
            return;
        }
    }
}

}  // namespace borvik

#include "moc_app_navigator.cpp"
