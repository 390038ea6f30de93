#include "shared/widgets/page_scaffold.h"

#include "core/router/app_navigator.h"
#include "core/router/app_router.h"
#include "shared/widgets/screen_widgets.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace borvik {

namespace {

// A scroll area asks once for its content's size and keeps that answer: a
// dialog built on one would never grow for what appears in it later (a
// field's error line), which then sits hidden below its edge. This one asks
// again whenever the content's layout changes.
class ContentSizedScrollBody : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override {
        const QWidget* content = widget();
        if (!content) return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return content->sizeHint() + QSize(frame, frame);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

void setUpScrollBody(QScrollArea* scroll, QWidget* content) {
    // Tab goes to what the page holds, never to the holder, which shows no
    // focus; a click still gives it the keys that scroll it.
    scroll->setFocusPolicy(Qt::ClickFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (content) scroll->setWidget(content);
}

}  // namespace

void markAsPage(QWidget* page, const QString& objectName) {
    if (!objectName.isEmpty()) page->setObjectName(objectName);
    page->setProperty("page", true);
    page->setAttribute(Qt::WA_StyledBackground, true);
}

QVBoxLayout* setUpPage(QWidget* page, const QString& objectName, const QMargins& margins) {
    markAsPage(page, objectName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

QScrollArea* makeScrollBody(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    setUpScrollBody(scroll, content);
    return scroll;
}

QScrollArea* makeFittingScrollBody(QWidget* content, QWidget* parent) {
    auto* scroll = new ContentSizedScrollBody(parent);
    setUpScrollBody(scroll, content);
    return scroll;
}

QWidget* makeAppBar(QLabel*& title, QWidget* trailing, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setProperty("appBar", true);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    title = new QLabel(bar);
    title->setProperty("appBarTitle", true);
    row->addWidget(title, 1);
    if (trailing) row->addWidget(trailing);
    return bar;
}

AppBar* pushTitledPage(QWidget* anchor, const QString& objectName, const QString& title, QWidget* body) {
    AppNavigator* navigator = AppNavigator::of(anchor);
    if (!navigator) {
        delete body;
        return nullptr;
    }
    auto* page = new QWidget;
    QVBoxLayout* layout = setUpPage(page, objectName);
    auto* bar = new AppBar(page);
    QPointer<QWidget> guarded(page);
    addBackButton(page, bar, [guarded] {
        if (!guarded) return;
        if (AppNavigator* nav = AppNavigator::of(guarded)) nav->pop(guarded);
    });
    bar->setTitle(title);
    layout->addWidget(bar);
    body->setParent(page);
    layout->addWidget(body, 1);
    navigator->push(page);
    return bar;
}

QAbstractButton* addBackButton(QWidget* page, QWidget* bar, std::function<void()> back) {
    auto* row = qobject_cast<QHBoxLayout*>(bar->layout());
    if (!row) return nullptr;
    // The arrow takes the place of the title's start margin.
    QMargins margins = row->contentsMargins();
    margins.setLeft(4);
    row->setContentsMargins(margins);
    auto* button = new IconButton(AppIcon::arrowBack, QString(), back, bar);
    button->setObjectName(QStringLiteral("backButton"));
    row->insertWidget(0, button);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    // Escape answers while the keyboard is in the page, which the navigator
    // gives it as the page shows.
    QObject::connect(escape, &QShortcut::activated, page, std::move(back));
    return button;
}

void addBranchBack(QWidget* page, AppRouter& router, int branch) {
    if (!page || branch < 1) return;
    QWidget* bar = nullptr;
    for (QWidget* child : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property("appBar").toBool()) {
            bar = child;
            break;
        }
    }
    if (!bar) return;
    QPointer<AppRouter> guarded(&router);
    addBackButton(page, bar, [guarded, branch] {
        if (guarded) guarded->go(guarded->routes().branchStart(branch));
    });
}

}  // namespace borvik
