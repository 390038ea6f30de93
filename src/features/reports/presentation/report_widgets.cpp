#include "features/reports/presentation/report_widgets.h"

#include "core/router/app_navigator.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

namespace borvik {

WorkProgress::WorkProgress(QWidget* anchor, const QString& text) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("workProgress"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    row->addWidget(new ProgressSpinner(28, 3.0, panel));
    row->addWidget(makeLabel(text, "bodyLarge", panel), 1);
    m_route = OverlayRoute::open(anchor, panel, OverlayRoute::Kind::dialog);
    if (m_route) m_route->setPopGuard([] { return false; });
}

WorkProgress::~WorkProgress() { close(); }

void WorkProgress::close() {
    if (m_route) m_route->finish(true);
    m_route = nullptr;
}

QWidget* makeCard(QWidget* content, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setProperty("card", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 16, 16, 16);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

void pushTitledPage(QWidget* anchor, const QString& objectName, const QString& title, QWidget* body) {
    AppNavigator* navigator = AppNavigator::of(anchor);
    if (!navigator) {
        delete body;
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(objectName);
    page->setProperty("page", true);
    page->setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new AppBar(page);
    QPointer<QWidget> guarded(page);
    auto back = [guarded] {
        if (!guarded) return;
        if (AppNavigator* nav = AppNavigator::of(guarded)) nav->pop(guarded);
    };
    bar->layout()->setContentsMargins(4, 8, 8, 8);
    static_cast<QHBoxLayout*>(bar->layout())->insertWidget(0, new IconButton(AppIcon::arrowBack, QString(), back, bar));
    bar->setTitle(title);
    layout->addWidget(bar);
    body->setParent(page);
    layout->addWidget(body, 1);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, page, back);
    navigator->push(page);
}

}  // namespace borvik
