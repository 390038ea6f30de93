#pragma once

#include "l10n/app_l10n.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QPromise>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace borvik::testing {

// Runs the event loop until `done` holds or ten seconds pass (a loaded CI
// machine overran two); continuations
// bound to a context object run through the loop.
inline bool waitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(1);
    }
    return true;
}

// Lets pending continuations and deferred deletes run.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A future the test finishes by hand.
template <class T>
struct ManualFuture {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    ManualFuture() { promise->start(); }
    QFuture<T> future() const { return promise->future(); }
    void fail(std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    }
};

// A shown window whose page sheets, dialogs and snackbars open over, with
// the texts in English.
class OverlayPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppL10n::setActive(L10nKind::en);
        m_window.resize(900, 700);
        m_page = new QWidget(&m_window);
        m_page->setGeometry(0, 0, 900, 700);
        m_window.show();
    }
    void TearDown() override {
        settle();
        AppL10n::setActive(L10nKind::uz);
    }
    QWidget m_window;
    QWidget* m_page = nullptr;
};

}  // namespace borvik::testing
