#pragma once

#include <QPointer>

#include <functional>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace borvik {

class OverlayRoute;

// A dialog with a spinner and a line of text over the window while long
// work (an export, an import, a statement) runs off the UI thread. The user
// cannot dismiss it; the work closes it.
class WorkProgress {
public:
    WorkProgress(QWidget* anchor, const QString& text);
    // With `cancel`: a Cancel button, and Escape or a click outside, stop the
    // work: `cancel` is called once and the spinner closes.
    WorkProgress(QWidget* anchor, const QString& text, std::function<void()> cancel);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;
    void close();

private:
    QPointer<OverlayRoute> m_route;
};

// A rounded card holding one section of a report.
QWidget* makeCard(QWidget* content, QWidget* parent = nullptr);

}  // namespace borvik
