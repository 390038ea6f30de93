#pragma once

#include "core/utils/breakpoints.h"
#include "shared/registry/feature_registry.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace borvik {

class AppRouter;
class NavButton;
class ProviderContainer;

/**
 * The frame of the signed-in program: the destinations the features
 * registered, beside or below the current page, laid out by the window's
 * width class (bottom bar below 600, rail from 600, sidebar from 1100), those
 * that are the owner's alone hidden from sellers, and the keyboard shortcuts. The page area is the navigator's branch stack,
 * which the shell only places; switching layouts keeps every page as it is.
 */
class AppShell : public QWidget {
    Q_OBJECT
public:
    AppShell(ProviderContainer& container, AppRouter& router, QWidget* branches, QWidget* parent = nullptr);

    ScreenSize layoutClass() const { return m_layoutClass; }
    const QList<int>& visibleDestinations() const { return m_visible; }
    // The navigation items, in the order shown.
    QList<NavButton*> navButtons() const { return m_buttons; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void rebuildIfNeeded();
    void updateSelection();
    void relabel();
    QWidget* buildMobile();
    QWidget* buildRail();
    QWidget* buildSidebar();
    NavButton* makeButton(int branch, int style);

    ProviderContainer& m_container;
    AppRouter& m_router;
    QPointer<QWidget> m_branches;
    QWidget* m_body = nullptr;
    QWidget* m_frame = nullptr;
    QLabel* m_productName = nullptr;
    ScreenSize m_layoutClass = ScreenSize::desktop;
    bool m_built = false;
    bool m_isOwner = false;
    std::vector<ShellDestination> m_destinations;
    QList<int> m_visible;
    QList<NavButton*> m_buttons;
};

}  // namespace borvik
