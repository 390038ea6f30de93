#pragma once

#include <QMargins>
#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>

#include <functional>

class QAbstractButton;
class QLabel;
class QWidget;

namespace borvik {

class AppBar;
class AppRouter;

// How the app's pages are set up, so every page has the same background,
// bar and body.

// Gives `page` the page background of the theme (the style sheet paints a
// widget whose "page" property is set) and, when given, its object name.
void markAsPage(QWidget* page, const QString& objectName = {});

/**
 * Sets up `page` as a page (markAsPage) with its column: no spacing and
 * `margins` (none by default). The page fills it top down: its bar, then its
 * body, which takes the rest of the height.
 *
 * @code
 *   QVBoxLayout* layout = setUpPage(this, QStringLiteral("debtsScreen"));
 *   m_bar = new AppBar(this);
 *   layout->addWidget(m_bar);
 *   layout->addWidget(m_results, 1);
 * @endcode
 */
QVBoxLayout* setUpPage(QWidget* page, const QString& objectName = {}, const QMargins& margins = {});

// A frameless scroll area that keeps `content` (taken over; none: set it
// later) as wide as itself: the body of a page, or the part of a page, sheet
// or dialog that may be taller than the window.
QScrollArea* makeScrollBody(QWidget* content, QWidget* parent = nullptr);
// The same for a dialog whose content grows or shrinks while it is open (an
// error line under a field): the dialog asks for the content's new height,
// and scrolls only past what the window gives it.
QScrollArea* makeFittingScrollBody(QWidget* content, QWidget* parent = nullptr);

// The bar of the list pages (Settings, More, the activity log): 64 px high,
// its title and an optional trailing element.
QWidget* makeAppBar(QLabel*& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);

// Pushes a page with a back button, `title` in its app bar and `body` under
// it (a customer, the debtors, a statement). Escape goes back too. Returns
// the bar, for a page that adds actions to it or retitles it. Without a
// navigator around `anchor` nothing opens, `body` is deleted and the result
// is null.
AppBar* pushTitledPage(QWidget* anchor, const QString& objectName, const QString& title, QWidget* body);

// Puts the back button ("backButton") at the start of `bar`, an AppBar or a
// bar of makeAppBar, and makes Escape inside `page` do the same.
QAbstractButton* addBackButton(QWidget* page, QWidget* bar, std::function<void()> back);

// A page of a shell branch that is not the branch's first page (Reports
// under Profile) is reached from that first page: its bar, the first app bar
// among the page's own children, gets the back button that returns the
// branch there. The registry does this for every such page it builds, so a
// feature's page needs nothing of its own for it.
void addBranchBack(QWidget* page, AppRouter& router, int branch);

}  // namespace borvik
