#pragma once

#include "platform/window_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace borvik::testing {

// Processes events until `done` holds; false when it never does. The limit
// only stops a hung test; no test depends on how long anything takes.
inline bool processEventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline QString testAppModule() {
    return QStringLiteral(BORVIK_TEST_APP_MODULE);
}

// A window manager that only records what the app asked of it.
class FakeWindowManager final : public WindowManager {
    Q_OBJECT
public:
    WindowOptions lastOptions;
    bool shown = false;
    bool preventClose = false;

    void setOptions(const WindowOptions& options) override { lastOptions = options; }
    void setPosition(const QPointF&) override {}
    void show() override { shown = true; }
    void focus() override {}
    void hide() override { shown = false; }
    bool isVisible() const override { return shown; }
    void destroy() override {}
    QRectF bounds() const override { return {}; }
    void setBounds(const QRectF&) override {}
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    bool isPreventClose() const override { return preventClose; }
};

} // namespace borvik::testing
