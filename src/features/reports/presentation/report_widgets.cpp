/*
 * Shows a dialog while long work runs, and frames report sections as cards. The dialog lives on an
 * OverlayRoute that WorkProgress follows through a QPointer, so either may go first. Closing is
 * the owner's job, by close() or destruction, unless a cancel callback was given and the user
 * stops the work.
 */
#include "features/reports/presentation/report_widgets.h"

#include "l10n/texts/shared_texts.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <utility>
#include <QVBoxLayout>

namespace borvik {

WorkProgress::WorkProgress(QWidget* anchor, const QString& text) : WorkProgress(anchor, text, nullptr) {}

WorkProgress::WorkProgress(QWidget* anchor, const QString& text, std::function<void()> cancel) {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("workProgress"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, cancel ? 12 : 20);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new ProgressSpinner(28, 3.0, panel));
    row->addWidget(makeLabel(text, "bodyLarge", panel), 1);
    column->addLayout(row);
    QPushButton* stop = nullptr;
    if (cancel) {
        stop = new QPushButton(texts::shared::cancel(), panel);
        stop->setObjectName(QStringLiteral("workProgressCancel"));
        stop->setProperty("variant", QStringLiteral("text"));
        column->addWidget(stop, 0, Qt::AlignRight);
    }
    m_route = OverlayRoute::open(anchor, panel, OverlayRoute::Kind::dialog);
    if (!m_route) return;
    if (!cancel) {
        // Refuses each pop, so the dialog stays until close() finishes the route.
        m_route->setPopGuard([] { return false; });
        return;
    }
    // Every way out stops the work once, then closes the spinner.
    auto once = std::make_shared<std::function<void()>>(std::move(cancel));
    // The handlers hold the route and not this object, which may be destroyed before them.
    QPointer<OverlayRoute> route = m_route;
    const auto stopWork = [once, route] {
        // The callback is emptied before it is called, and the copies of stopWork share it, so a
        // second click or a nested request finds nothing to run.
        if (*once) std::exchange(*once, nullptr)();
        if (route) route->finish(false);
    };
    m_route->setDismissRequest(stopWork);
    m_route->setPopGuard([stopWork] {
        stopWork();
        return false;
    });
    QObject::connect(stop, &QPushButton::clicked, m_route, stopWork);
    stop->setFocus();
}

WorkProgress::~WorkProgress() { close(); }

void WorkProgress::close() {
    if (m_route) m_route->finish(true);
    // Makes a second close() do nothing, including the one from the destructor.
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
