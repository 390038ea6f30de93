#include "features/reports/presentation/report_widgets.h"

#include "shared/widgets/overlay_route.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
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

}  // namespace borvik
