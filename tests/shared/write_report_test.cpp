/*
 * Drives the write helpers with real widgets: a question answered by mouse click, writes whose
 * future is ready, failed, empty or still pending, and an open sheet. What happened is read back
 * from the screen, through the last overlay open on the window and the snackbar visible over the
 * page. Continuations run through the event loop, so outcomes are checked after settle() or
 * waitUntil() has run it.
 */
#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/write_report.h"
#include "widget_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace borvik {
namespace {

using testing::ManualFuture;
using testing::settle;
using testing::waitUntil;

class WriteReportTest : public testing::OverlayPageTest {
protected:
    // Null both when no overlay is open and when the last one holds something other than a
    // ConfirmDialog.
    ConfirmDialog* question() {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(&m_window);
        return routes.isEmpty() ? nullptr : qobject_cast<ConfirmDialog*>(routes.last()->content());
    }
    // A visible bar of another tone counts as no error, so nullopt does not mean that the page has
    // no snackbar.
    std::optional<QString> errorShown() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_page);
        if (!bar || bar->tone() != AppSnackbar::Tone::error) return std::nullopt;
        return bar->text();
    }

    const WriteQuestion m_ask{QStringLiteral("Delete?"), QStringLiteral("Sure?"), QStringLiteral("Delete"), true};
};

TEST_F(WriteReportTest, writesOnlyAfterAYesAndHandsOverTheResult) {
    // The counters are new in each round: a no must leave 0 writes and no value, a yes gives 1
    // write and 7.
    for (const bool yes : {false, true}) {
        int writes = 0;
        std::optional<int> saved;
        confirmThenWrite<int>(
            m_page, m_ask,
            [&] {
                ++writes;
                return QtFuture::makeReadyFuture(7);
            },
            [&](int value) { saved = value; });
        EXPECT_EQ(writes, 0) << "nothing is written before the answer";
        ConfirmDialog* dialog = question();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(yes ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
        // The callbacks hold this round's locals by reference, so they have to run before the
        // round ends.
        settle();
        EXPECT_EQ(writes, yes ? 1 : 0);
        EXPECT_EQ(saved, yes ? std::optional<int>(7) : std::nullopt);
        EXPECT_EQ(errorShown(), std::nullopt);
    }
}

TEST_F(WriteReportTest, aFailedOrThrowingWriteIsShownInTheErrorSnackbar) {
    const std::exception_ptr taken = std::make_exception_ptr(CustomerPhoneExistsException());
    // Taken from the same exception in the fixture's language, so a reworded message does not
    // break the test.
    const QString text = ErrorPresentation::describeError(taken, L10nKind::en);
    struct Case {
        const char* name;
        std::function<QFuture<void>()> write;
    };
    const Case cases[] = {
        {"a failed future", [taken] { return QtFuture::makeExceptionalFuture<void>(taken); }},
        {"a throw before the future", []() -> QFuture<void> { throw CustomerPhoneExistsException(); }},
    };
    for (const Case& c : cases) {
        // Both cases expect the same text: a bar left from the first would let the second pass
        // without showing anything.
        AppSnackbar* previous = AppSnackbar::visibleOn(m_page);
        if (previous) previous->dismiss();
        settle();
        bool done = false;
        runWrite<void>(m_page, c.write, [&] { done = true; });
        settle();
        EXPECT_FALSE(done) << c.name;
        EXPECT_EQ(errorShown(), text) << c.name;
    }
}

TEST_F(WriteReportTest, nothingIsReportedForAnUnstartedWriteOrAGoneScreen) {
    bool reported = false;
    runWrite<void>(m_page, [] { return QFuture<void>(); }, [&] { reported = true; },
                   [&](const std::exception_ptr&) { reported = true; });
    settle();
    EXPECT_FALSE(reported) << "an empty future: nobody was signed in";

    auto* screen = new QWidget(m_page);
    ManualFuture<void> pending;
    // Both callbacks set the one flag, so a report of either kind shows.
    runWrite<void>(screen, [&] { return pending.future(); }, [&] { reported = true; },
                   [&](const std::exception_ptr&) { reported = true; });
    // The screen goes while the write is pending; the failure comes only afterwards.
    delete screen;
    pending.fail(std::make_exception_ptr(std::runtime_error("disk full")));
    settle();
    EXPECT_FALSE(reported) << "the screen that wrote is gone";
    EXPECT_EQ(errorShown(), std::nullopt);
}

TEST_F(WriteReportTest, aSheetClosesWithTrueAndTheMessageStaysWhereItWas) {
    auto* sheet = new QWidget;
    QFuture<std::optional<bool>> closed = OverlayRoute::present<bool>(m_page, sheet, OverlayRoute::Kind::sheet);
    closeSheetAfterWrite(sheet, QStringLiteral("Deleted"));
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), std::optional<bool>(true));
    // Runs the deferred deletes too, so a bar that belonged to the closed sheet would be gone with
    // it before the lookup.
    settle();
    AppSnackbar* bar = AppSnackbar::visibleOn(m_page);
    ASSERT_NE(bar, nullptr) << "the snackbar outlives the sheet";
    EXPECT_EQ(bar->tone(), AppSnackbar::Tone::success);
    EXPECT_EQ(bar->text(), QStringLiteral("Deleted"));
}

}  // namespace
}  // namespace borvik
