/*
 * Builds the navigation frame around the page area and swaps it when the width class or the owner
 * flag changes. rebuild() picks the visible branches, lets one of three build functions make a
 * frame with its buttons, moves the page area into it, then sets labels and selection. A language
 * change only relabels, and a route change only updates the selection. Branch numbers start at 1,
 * while m_destinations and m_buttons are indexed from 0, and m_buttons runs parallel to m_visible.
 */
#include "features/shell/app_shell.h"

#include "core/router/app_router.h"
#include "core/router/guarded_build.h"
#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "features/auth/session_providers.h"
#include "features/shell/app_shortcuts.h"
#include "features/shell/book_mark.h"
#include "features/shell/nav_button.h"
#include "features/shell/shell_actions.h"
#include "features/shell/shell_destinations.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shell_texts.h"
#include "shared/widgets/nav_icons.h"
#include "shared/widgets/page_scaffold.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

namespace {

// A plain area painted in one colour of the current theme.
class ThemedPanel : public QWidget {
public:
    using Colour = QColor (*)(const ThemeData&);
    // The colour is kept as a function and asked for at each paint, so a theme change needs only a
    // repaint.
    ThemedPanel(Colour colour, QWidget* parent = nullptr) : QWidget(parent), m_colour(colour) {
        connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour(AppTheme::current())); }

private:
    Colour m_colour;
};

// The orientation is that of the line itself: a vertical one is 1 wide and takes its height from
// the layout.
QWidget* divider(Qt::Orientation orientation) {
    auto* line = new ThemedPanel([](const ThemeData& t) { return t.divider; });
    line->setObjectName(QStringLiteral("shellDivider"));
    if (orientation == Qt::Vertical) {
        line->setFixedWidth(1);
    } else {
        line->setFixedHeight(1);
    }
    return line;
}

QColor navSurface(const ThemeData& theme) { return theme.colors.surfaceContainerLow; }


}  // namespace

AppShell::AppShell(ProviderContainer& container, AppRouter& router, QWidget* branches, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(router), m_branches(branches) {
    setObjectName(QStringLiteral("appShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Installed on the shell and not on a frame, so the shortcuts survive each rebuild.
    installAppShortcuts(this, container, router);
    // The frame changes with the width class; the body around it (and the
    // reminder scheduler around the body) stays for the life of the shell.
    m_body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    runGuarded(QStringLiteral("shell destinations"),
               [&] { m_destinations = container.read(featureRegistryProvider)->shellDestinations(); });
    QWidget* content = m_body;
    // Starts with no hooks set, so the two checks below simply skip whatever was not supplied.
    ShellHooks hooks;
    runGuarded(QStringLiteral("shell hooks"), [&] { hooks = *container.read(shellHooksProvider); });
    if (const AppGate& scheduler = hooks.reminderScheduler) {
        // The wrapper goes around m_body, not around a frame. Rebuilds replace only what is inside
        // m_body, so the scheduler is made once per shell.
        content = buildGuarded(QStringLiteral("reminder scheduler"), [&] { return scheduler(container, m_body); });
    }
    layout->addWidget(content);
    if (const auto& onFirstBuild = hooks.onFirstBuild) {
        // Runs once, with the destinations already read but before the first frame exists.
        runGuarded(QStringLiteral("shell first build"), [&] { onFirstBuild(container); });
    }
    connect(&m_router, &AppRouter::locationChanged, this, [this] { updateSelection(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, [this] { relabel(); });
    m_container.listen(isOwnerProvider, this, guarded(QStringLiteral("shell owner flag"), [this] { rebuild(); }));
    rebuild();
}

// Replaces the whole frame, so button pointers obtained earlier are no longer valid afterwards.
void AppShell::rebuild() {
    // Stays false if the read throws, so the shell falls back to the seller's view and does not
    // show the owner's destinations by mistake.
    bool owner = false;
    try {
        owner = *m_container.read(isOwnerProvider);
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("shell owner flag"));
    }
    m_isOwner = owner;
    m_visible = visibleBranches(m_destinations, owner);
    // The class comes from the window's width, not the shell's. A shell without a parent is its
    // own window, so the constructor's choice may not fit the real one; the show and resize events
    // check again.
    m_layoutClass = Breakpoints::of(window()->width());
    m_built = true;

    // The page area moves to the new frame; the old frame goes without it.
    QWidget* old = m_frame;
    // These point into the old frame, which is about to be deleted. The name label exists only in
    // the sidebar, so it must stay null for the other two layouts.
    m_buttons.clear();
    m_productName = nullptr;
    switch (m_layoutClass) {
    case ScreenSize::mobile:
        m_frame = buildMobile();
        break;
    case ScreenSize::tablet:
        m_frame = buildRail();
        break;
    case ScreenSize::desktop:
        m_frame = buildSidebar();
        break;
    }
    m_body->layout()->addWidget(m_frame);
    // Has to follow the build: until a build function has placed m_branches in the new frame, the
    // old one is still its parent and would destroy every page with it. On the first build this is
    // null and does nothing.
    delete old;
    // Buttons and the name label are made without text, so a new frame needs both of these calls.
    relabel();
    updateSelection();
}

void AppShell::rebuildIfNeeded() {
    // Resizing within one width class costs just this comparison and keeps the frame and its
    // buttons.
    if (Breakpoints::of(window()->width()) != m_layoutClass) {
        rebuild();
    }
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    runGuarded(QStringLiteral("shell resize"), [this] { rebuildIfNeeded(); });
}

void AppShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    runGuarded(QStringLiteral("shell show"), [this] { rebuildIfNeeded(); });
    // The shell replaces the page that had the keyboard (the sign-in page):
    // it takes it, so its shortcuts work before anything is clicked.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);
}

NavButton* AppShell::makeButton(int branch, int style) {
    // Branch 3 is m_destinations[2].
    const ShellDestination& destination = m_destinations[branch - 1];
    auto* button = new NavButton(destination.icon, static_cast<NavButton::Style>(style));
    // Drops the leading slash: "/more" gives "nav_more".
    button->setObjectName(QStringLiteral("nav_") + QString::fromLatin1(destination.path).mid(1));
    connect(button, &NavButton::clicked, this, guarded(QStringLiteral("shell destination"), [this, branch] {
                m_router.goBranch(branch);
            }));
    // The build functions call this in m_visible order, which is what lets relabel() and
    // updateSelection() match buttons by position.
    m_buttons.append(button);
    return button;
}

QWidget* AppShell::buildMobile() {
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The page area alone has a stretch, so it takes all the height that the line and the bar
    // leave.
    column->addWidget(m_branches, 1);
    column->addWidget(divider(Qt::Horizontal));
    auto* bar = new ThemedPanel(navSurface);
    bar->setObjectName(QStringLiteral("bottomBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    for (int branch : m_visible) {
        // Equal stretches give the destinations equal shares of the bar's width.
        row->addWidget(makeButton(branch, int(NavButton::Style::Stacked)), 1);
    }
    column->addWidget(bar);
    return frame;
}

QWidget* AppShell::buildRail() {
    auto* frame = new QWidget;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* rail = new ThemedPanel(navSurface);
    rail->setObjectName(QStringLiteral("rail"));
    rail->setFixedWidth(88);
    auto* column = new QVBoxLayout(rail);
    column->setContentsMargins(4, 12, 4, 12);
    column->setSpacing(4);
    for (int branch : m_visible) {
        column->addWidget(makeButton(branch, int(NavButton::Style::Stacked)));
    }
    // Takes the spare height, which keeps the buttons together at the top.
    column->addStretch(1);
    row->addWidget(rail);
    row->addWidget(divider(Qt::Vertical));
    row->addWidget(m_branches, 1);
    return frame;
}

QWidget* AppShell::buildSidebar() {
    auto* frame = new QWidget;
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new ThemedPanel(navSurface);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(240);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 20, 16, 16);
    headerRow->setSpacing(10);
    headerRow->addWidget(new BookMark(28));
    m_productName = new QLabel;
    m_productName->setObjectName(QStringLiteral("sidebarProductName"));
    m_productName->setProperty("textStyle", QStringLiteral("titleLarge"));
    m_productName->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // An explicit minimum replaces the one QLabel derives from its text, so a long name cannot
    // demand more width than the header has.
    m_productName->setMinimumWidth(1);
    headerRow->addWidget(m_productName, 1);
    column->addWidget(header);

    auto* items = new QWidget;
    auto* list = new QVBoxLayout(items);
    list->setContentsMargins(12, 4, 12, 12);
    list->setSpacing(2);
    for (int branch : m_visible) {
        list->addWidget(makeButton(branch, int(NavButton::Style::Row)));
    }
    list->addStretch(1);
    // The items scroll when the window is too low for them, while the header above stays in place.
    QScrollArea* scroll = makeScrollBody(items);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll, 1);

    row->addWidget(sidebar);
    row->addWidget(divider(Qt::Vertical));
    row->addWidget(m_branches, 1);
    return frame;
}

void AppShell::relabel() {
    for (int i = 0; i < m_buttons.size(); ++i) {
        // Goes from button position to branch to destination. With m_visible {1, 3, 4}, button 1
        // is branch 3, so its label comes from m_destinations[2].
        const ShellDestination& destination = m_destinations[m_visible[i] - 1];
        m_buttons[i]->setText((*destination.label)());
        m_buttons[i]->setToolTip((*destination.label)());
    }
    if (m_productName) {
        const QString name = texts::shell::productName();
        const int room = std::max(1, m_productName->width());
        m_productName->setText(m_productName->fontMetrics().elidedText(name, Qt::ElideRight, room));
        // Keeps the full name within reach when the label shows it shortened.
        m_productName->setToolTip(name);
    }
}

void AppShell::updateSelection() {
    // This is a position among the visible branches, not a branch number. One that matches no
    // button leaves them all unselected.
    const int selected = selectedPosition(m_router.currentBranch(), m_visible);
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setSelected(i == selected);
    }
}

}  // namespace borvik

#include "moc_app_shell.cpp"
