/*
 * Drives confirm dialogs, the time picker, sheets and snackbars with simulated clicks and keys,
 * and checks the answer each caller's future receives. Content is opened from m_page, and the
 * tests find its route again with OverlayRoute::openOn or OverlayRoute::of. NameSheet is the form
 * used for saving: its button validates the field, then calls the write function the test
 * supplied, whose future decides whether the sheet closes with a record or stays open. Answers and
 * closings can need turns of the event loop, so tests wait with waitUntil or settle before they
 * read a result or open the next overlay.
 */
#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/crash_screen.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/time_picker.h"
#include "widget_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOption>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

using testing::ManualFuture;
using testing::settle;
using testing::waitUntil;

using OverlayTest = testing::OverlayPageTest;

// Only the confirm button may answer true; Cancel, Escape and a click beside the panel all have to
// arrive as false, so a caller can act on the bool without knowing how the dialog was closed.
TEST_F(OverlayTest, confirmDialogAnswers) {
    struct Case {
        const char* how;
        std::function<void(ConfirmDialog*, OverlayRoute*)> act;
        bool expected;
    };
    // Escape and the outside click are sent to the route, not to the dialog. The point (5, 5) lies
    // in the route's top left corner, away from the centred panel.
    const Case cases[] = {
        {"confirm button", [](ConfirmDialog* d, OverlayRoute*) { QTest::mouseClick(d->confirmButton(), Qt::LeftButton); }, true},
        {"cancel button", [](ConfirmDialog* d, OverlayRoute*) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, false},
        {"escape", [](ConfirmDialog*, OverlayRoute* r) { QTest::keyClick(r, Qt::Key_Escape); }, false},
        {"click outside", [](ConfirmDialog*, OverlayRoute* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, 5)); }, false},
    };
    for (const auto& c : cases) {
        QFuture<bool> answer = ConfirmDialog::show(m_page, QStringLiteral("Delete?"), QStringLiteral("Sure?"),
                                                   QStringLiteral("Delete"), true);
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(&m_window);
        // Exactly one route shows that the previous case has left nothing behind, so first() below
        // is the dialog of this case.
        ASSERT_EQ(routes.size(), 1) << c.how;
        auto* dialog = qobject_cast<ConfirmDialog*>(routes.first()->content());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->cancelButton()->label(), QStringLiteral("Cancel"));
        c.act(dialog, routes.first());
        // Waiting comes before result(), because result() on an unfinished QFuture blocks the
        // calling thread, and that is the thread whose events close the dialog.
        ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); })) << c.how;
        EXPECT_EQ(answer.result(), c.expected) << c.how;
        settle();
        EXPECT_TRUE(OverlayRoute::openOn(&m_window).isEmpty()) << c.how;
    }
}

// The picker answers with an optional time: a value when Enter accepts, empty when Escape
// dismisses. An invalid QTime as the starting time is allowed and falls back to 9:00.
TEST_F(OverlayTest, theTimePickerTakesTheTypedTimeOnEnterAndNothingOnEscape) {
    QFuture<std::optional<QTime>> picked = pickTime(m_page, QTime(18, 30));
    settle();
    auto* edit = m_window.findChild<QTimeEdit*>(QStringLiteral("timeEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->time(), QTime(18, 30));
    // The arrows step the first section, the hour.
    QTest::keyClick(edit, Qt::Key_Up);
    // Return takes the edited time: 18:30 with one step up in the hour section gives 19:30, the
    // minutes unchanged.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return picked.isFinished(); }));
    EXPECT_EQ(picked.result(), QTime(19, 30));

    // No time given: nine in the morning; Escape dismisses.
    picked = pickTime(m_page, QTime());
    settle();
    // The editor is looked up anew, as the earlier pointer belongs to the first picker. If that
    // one were still in the window, findChild could return its editor showing 19:30, and the check
    // for 9:00 would fail.
    edit = m_window.findChild<QTimeEdit*>(QStringLiteral("timeEdit"));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->time(), QTime(9, 0));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return picked.isFinished(); }));
    EXPECT_FALSE(picked.result().has_value());
}

// A caller waiting on the future must hear an answer even when the widget that carries the overlay
// is deleted under it. The host is one made for this test, so the window of the fixture survives.
TEST_F(OverlayTest, routeTornDownWithItsHostStillAnswers) {
    auto* host = new QWidget(&m_window);
    OverlayHost::mark(host);
    QFuture<bool> answer = ConfirmDialog::show(host, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"));
    // The dialog is still open and nobody has answered it; deleting its host has to finish the
    // future with false instead of leaving it pending.
    delete host;
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
    EXPECT_FALSE(answer.result());
}

// A null anchor gives no widget to find a host from. The future must still finish, with the same
// false as a refusal, so callers need no separate check.
TEST_F(OverlayTest, withoutAnAnchorNothingOpensAndTheCallerHearsNo) {
    QFuture<bool> answer = ConfirmDialog::show(nullptr, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
    EXPECT_FALSE(answer.result());
}

// The dialog is asked for from a widget nested in the marked host. It must open on that host and
// not on the window further out, so it covers only the part of the window that the host occupies.
TEST_F(OverlayTest, overlaysGoToTheMarkedHost) {
    auto* navigatorHost = new QWidget(m_page);
    navigatorHost->setGeometry(0, 0, 600, 400);
    OverlayHost::mark(navigatorHost);
    auto* screen = new QWidget(navigatorHost);
    ConfirmDialog::show(screen, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"));
    EXPECT_EQ(OverlayRoute::openOn(navigatorHost).size(), 1);
    EXPECT_TRUE(OverlayRoute::openOn(&m_window).isEmpty());
    // The route's geometry is in its host's coordinates, so covering the host means equalling its
    // rect: origin (0, 0), size 600 by 400.
    EXPECT_EQ(OverlayRoute::openOn(navigatorHost).first()->geometry(), navigatorHost->rect());
    OverlayRoute::openOn(navigatorHost).first()->dismiss();
}

TEST_F(OverlayTest, aDialogIsAsWideAsItsContentAllowsAndCentred) {
    struct Case {
        const char* name;
        int fixedWidth;  // 0: the content takes what it is given
        int expectedWidth;
    };
    // Content without a fixed size is given a panel of 560 px. Content fixed at 440 px shrinks the
    // panel to 440, so no empty band is left beside it.
    const Case cases[] = {{"free content", 0, 560}, {"fixed 440", 440, 440}};
    for (const Case& c : cases) {
        auto* content = new QWidget;
        if (c.fixedWidth) content->setFixedSize(c.fixedWidth, 300);
        OverlayRoute* route = OverlayRoute::open(m_page, content, OverlayRoute::Kind::dialog);
        ASSERT_NE(route, nullptr) << c.name;
        const QWidget* panel = content->parentWidget();
        EXPECT_EQ(panel->width(), c.expectedWidth) << c.name;
        // geometry() is in the coordinates of the panel's parent and rect() in the route's own, so
        // the two centres can be compared as long as the panel sits directly in the route.
        EXPECT_EQ(panel->geometry().center().x(), route->rect().center().x()) << c.name;
        route->dismiss();
        // The dismissed route gets time to go before the next case opens its own.
        settle();
    }
}

// Whether Qt would lay `label` out as rich text.
bool rendersAsMarkup(const QLabel* label) {
    // AutoText leaves the choice to the label, which decides by the look of the text, so the same
    // label may pass with a plain name and fail with one holding tags. A label set to
    // Qt::PlainText gives false for any text.
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

TEST_F(OverlayTest, textsHandedInByCallersAreShownAsTheyAre) {
    // A customer's name or a server's error text that looks like markup must
    // appear literally, never as formatting, links or images.
    const QString markup = QStringLiteral("<b>Ali</b> <img src=\"/etc/passwd\"> <a href=\"x\">aka</a>");
    // Each entry puts the markup into one element and returns the widget whose labels are
    // searched. ConfirmDialog::show returns a future and not a widget, so those entries return the
    // route; value(0) gives null when none opened, which the assertion in the loop reports.
    const struct {
        const char* element;
        std::function<QWidget*(QWidget* page)> show;
    } cases[] = {
        {"confirm dialog title",
         [&](QWidget* page) {
             ConfirmDialog::show(page, markup, QStringLiteral("m"), QStringLiteral("ok"));
             return OverlayRoute::openOn(page->window()).value(0);
         }},
        {"confirm dialog message",
         [&](QWidget* page) {
             ConfirmDialog::show(page, QStringLiteral("t"), markup, QStringLiteral("ok"));
             return OverlayRoute::openOn(page->window()).value(0);
         }},
        {"snackbar", [&](QWidget* page) { return AppSnackbar::error(page, markup); }},
        {"empty state title",
         [&](QWidget* page) { return new EmptyState(AppIcon::infoOutline, markup, QString(), {}, {}, page); }},
        {"empty state message", [&](QWidget* page) { return EmptyState::error(markup, page); }},
        {"sheet title", [&](QWidget* page) { return new SheetHandle(markup, nullptr, page); }},
        {"detail label", [&](QWidget* page) { return new DetailField(markup, QStringLiteral("v"), page); }},
        {"detail value", [&](QWidget* page) { return new DetailField(QStringLiteral("l"), markup, page); }},
        {"field label", [&](QWidget* page) { return new AppTextField(markup, page); }},
        {"field error",
         [&](QWidget* page) {
             auto* field = new AppTextField(QStringLiteral("l"), page);
             // The validator refuses whatever the field holds and gives the markup as its reason,
             // so validate() puts that text into the field's error.
             field->setValidator([&](const QString&) { return std::optional<QString>(markup); });
             field->validate();
             return field;
         }},
        {"crash screen", [&](QWidget* page) { return new CrashScreen(markup, nullptr, page); }},
    };
    for (const auto& c : cases) {
        QWidget* shown = c.show(m_page);
        ASSERT_NE(shown, nullptr) << c.element;
        int found = 0;
        for (const QLabel* label : shown->findChildren<QLabel*>()) {
            // The label must hold the exact string. An element that escaped, trimmed or split the
            // text would match nothing here and be caught by the count below, instead of passing
            // because no label was examined.
            if (label->text() == markup) {
                ++found;
                EXPECT_FALSE(rendersAsMarkup(label)) << c.element;
            }
        }
        EXPECT_GT(found, 0) << c.element << ": the text is not shown as given";
        // Only the dialog entries return a route. Left open, the first one could be picked up
        // again by value(0) in the next entry, which would then search the wrong dialog.
        if (auto* route = qobject_cast<OverlayRoute*>(shown)) {
            route->dismiss();
        }
        settle();
    }
}

// A page shows one snackbar at a time: a new one takes the place of the old without waiting for
// its time to run out. Without a page to sit on, none is made and the caller gets null.
TEST_F(OverlayTest, snackbarReplacesTheVisibleOneAtOnce) {
    EXPECT_EQ(AppSnackbar::info(nullptr, QStringLiteral("nowhere")), nullptr);

    // QPointer turns null when its object is deleted, which lets the test ask about the first bar
    // after the second has replaced it.
    QPointer<AppSnackbar> first = AppSnackbar::error(m_page, QStringLiteral("first"));
    ASSERT_TRUE(first);
    // An error stays for 6000 ms, twice as long as the 3000 ms of the success message below.
    EXPECT_EQ(first->durationMs(), 6000);
    EXPECT_TRUE(first->isVisible());
    QPointer<AppSnackbar> second = AppSnackbar::success(m_page, QStringLiteral("second"));
    EXPECT_EQ(second->durationMs(), 3000);
    // Immediately after the replacement the first bar may be hidden or already deleted; both count
    // as gone. Its deletion is demanded only after settle().
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(AppSnackbar::visibleOn(m_page), second.data());
    settle();
    EXPECT_TRUE(first.isNull());
    second->dismiss();
    // Checked with no wait in between: a dismissed bar stops counting as the visible one at once,
    // even if the object itself goes later.
    EXPECT_EQ(AppSnackbar::visibleOn(m_page), nullptr);
}

// The record the sheets answer with. Its name lets a test see that the record delivered to the
// caller is the one the write produced.
struct Saved {
    QString name;
};

// A minimal sheet: one required field and a save button.
class NameSheet : public FormSheet {
public:
    // Supplied by the test before anything saves; calling an empty std::function throws
    // std::bad_function_call. The future it returns steers the sheet: a result closes it with that
    // record, an error keeps it open.
    std::function<QFuture<Saved>()> write;
    // Counts the writes that got past validation. It is raised before write() runs, so a write
    // function may read it as the number of its own attempt, starting at 1.
    int writes = 0;
    // Both pointers are owned by the sheet through Qt's parent and child tree. They must not be
    // used once the sheet has closed and been deleted.
    AppTextField* field;
    AppButton* save;

    explicit NameSheet(SaveKeys keys = SaveKeys::ctrlEnter) {
        field = new AppTextField(QStringLiteral("Name"));
        // A validator returns the message to show, or nullopt to accept: an empty name gives
        // "Required", "Ali" gives nothing.
        field->setValidator([](const QString& t) {
            return t.isEmpty() ? std::optional<QString>(QStringLiteral("Required")) : std::nullopt;
        });
        body()->addWidget(new SheetHandle(QStringLiteral("New")));
        body()->addWidget(field);
        save = addSaveButton(QStringLiteral("Save"), [this] {
            // The first function decides whether the input is valid and the second starts the
            // write. The second runs only when the first agrees, so a refused form leaves the
            // counter untouched.
            submit<Saved>([this] { return AppTextField::validateAll(this); },
                          [this] {
                              ++writes;
                              return write();
                          });
        }, keys);
    }
};

// Runs the same Ctrl+Enter against both settings of SaveKeys. With ctrlEnter the key writes once
// and closes the sheet; with buttonOnly it must write nothing, and the sheet stays open for the
// click.
TEST_F(OverlayTest, ctrlEnterSavesFromAFieldUnlessOnlyTheButtonSaves) {
    for (const FormSheet::SaveKeys keys : {FormSheet::SaveKeys::ctrlEnter, FormSheet::SaveKeys::buttonOnly}) {
        const bool byKeys = keys == FormSheet::SaveKeys::ctrlEnter;
        auto* sheet = new NameSheet(keys);
        // Counted out here: a saved sheet closes and is gone by the time it is checked.
        int writes = 0;
        sheet->write = [&writes] {
            ++writes;
            return QtFuture::makeReadyFuture(Saved{QStringLiteral("Ali")});
        };
        QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
        EXPECT_EQ(sheet->save->objectName(), QStringLiteral("saveButton"));
        QApplication::setActiveWindow(&m_window);
        // Keyboard focus belongs to the active window, so the window has to be active before the
        // field can take it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        sheet->field->setText(QStringLiteral("Ali"));
        sheet->field->lineEdit()->setFocus();
        QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Return, Qt::ControlModifier);
        settle();
        EXPECT_EQ(writes, byKeys ? 1 : 0) << (byKeys ? "Ctrl+Enter saves" : "only the button saves");
        // In the buttonOnly round the keys have written nothing, so the button finishes the job.
        // Both rounds then end with a record and a closed sheet.
        if (!byKeys) sheet->save->click();
        ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
        EXPECT_TRUE(result.result().has_value());
    }
}

TEST_F(OverlayTest, formSheetValidatesThenSavesAndClosesWithTheRecord) {
    auto* sheet = new NameSheet;
    // The test finishes this future by hand, which holds the save open long enough to look at the
    // busy state.
    ManualFuture<Saved> pending;
    sheet->write = [&] { return pending.future(); };
    QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);

    // The field is still empty, so this click stops at validation: the message appears and the
    // write function is not called.
    QTest::mouseClick(sheet->save, Qt::LeftButton);
    EXPECT_EQ(sheet->writes, 0) << "invalid input is not written";
    EXPECT_EQ(sheet->field->errorText(), QStringLiteral("Required"));

    sheet->field->setText(QStringLiteral("Ali"));
    QTest::mouseClick(sheet->save, Qt::LeftButton);
    EXPECT_EQ(sheet->writes, 1);
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_TRUE(sheet->save->isLoading());
    sheet->save->click();  // disabled while busy
    // Goes round the disabled button by calling submit directly, with no validation function. On
    // the same thread invokeMethod runs the lambda at once, so only the sheet's own busy check can
    // keep the counter at 1.
    QMetaObject::invokeMethod(sheet->save, [&] { sheet->submit<Saved>({}, [&] { ++sheet->writes; return pending.future(); }); });
    settle();
    EXPECT_EQ(sheet->writes, 1) << "a busy sheet does not save twice";

    // The result is added before finish(), because a future that finishes without one has no
    // record to hand over.
    pending.promise->addResult(Saved{QStringLiteral("Ali")});
    pending.promise->finish();
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    ASSERT_TRUE(result.result().has_value());
    EXPECT_EQ(result.result()->name, QStringLiteral("Ali"));
}

// A fast database thread can finish the write before the sheet attaches its
// continuation; the sheet then saves inside the first call, and the second
// call of the same click must not write a second record.
TEST_F(OverlayTest, aWriteThatIsDoneAtOnceIsNotRepeatedByASecondSave) {
    auto* sheet = new NameSheet;
    // The returned future is already finished when the sheet receives it, so there is no busy
    // period during which the button would hold off a second click.
    sheet->write = [] { return QtFuture::makeReadyFuture(Saved{QStringLiteral("Ali")}); };
    QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    sheet->field->setText(QStringLiteral("Ali"));
    sheet->save->click();
    // No event loop turn is asked for between the clicks. The test relies on the sheet still
    // existing here and in the check of its counter, although its first save is done.
    sheet->save->click();
    EXPECT_EQ(sheet->writes, 1);
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    ASSERT_TRUE(result.result().has_value());
}

// A failed write must leave the user where they were: sheet open, text kept, Save usable again,
// and the reason in a snackbar. The caller's future stays unfinished until the sheet really
// closes.
TEST_F(OverlayTest, formSheetFailureKeepsTheInputAndShowsTheError) {
    auto* sheet = new NameSheet;
    ManualFuture<Saved> pending;
    sheet->write = [&] { return pending.future(); };
    QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    sheet->field->setText(QStringLiteral("Ali"));
    QTest::mouseClick(sheet->save, Qt::LeftButton);
    pending.fail(std::make_exception_ptr(CustomerPhoneExistsException()));

    // The wait is on the busy state and not on the result, since a failure does not finish the
    // result.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_FALSE(sheet->save->isLoading());
    EXPECT_FALSE(result.isFinished()) << "the sheet stays open";
    EXPECT_EQ(sheet->field->text(), QStringLiteral("Ali"));
    AppSnackbar* bar = AppSnackbar::visibleOn(m_page);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->tone(), AppSnackbar::Tone::error);
    // The expected text is made by describeError from the same kind of exception, so the test
    // follows the wording wherever it changes. It asks for English, the language the sheet is
    // expected to use here.
    EXPECT_EQ(bar->text(), ErrorPresentation::describeError(std::make_exception_ptr(CustomerPhoneExistsException()),
                                                            L10nKind::en));

    // A write that throws before it starts is a failure like any other.
    sheet->write = []() -> QFuture<Saved> { throw std::runtime_error("no database"); };
    QTest::mouseClick(sheet->save, Qt::LeftButton);
    EXPECT_FALSE(sheet->isBusy());
    EXPECT_FALSE(result.isFinished());

    // The name was put in with setText and not typed, so Escape closes at once, without the
    // question that typed text brings up in the tests further down.
    QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    EXPECT_FALSE(result.result().has_value()) << "escape closes without a record";
}

// Enter on the focused Save, a failed write, Enter again: the sheet saves
// again. Qt would hand the keyboard of the loading, disabled button to the
// next one, here Cancel, and the second Enter would throw the input away.
TEST_F(OverlayTest, enterAfterAFailedSaveSavesAgainAndNeverCancels) {
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    auto* sheet = new NameSheet;
    auto* cancel = new AppButton(QStringLiteral("Cancel"));
    cancel->setVariant(AppButton::Variant::text);
    cancel->setAction([sheet] { OverlayRoute::of(sheet)->dismiss(); });
    // Cancel goes into the layout directly behind Save, which makes it the neighbour that could
    // inherit the keyboard while Save is disabled.
    sheet->body()->insertWidget(sheet->body()->indexOf(sheet->save) + 1, cancel);
    ManualFuture<Saved> failing;
    ManualFuture<Saved> passing;
    // The counter is already raised when this runs: attempt 1 gets the future that will fail,
    // attempt 2 the one that will succeed.
    sheet->write = [&] { return sheet->writes == 1 ? failing.future() : passing.future(); };
    QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    sheet->field->setText(QStringLiteral("Ali"));
    sheet->save->setFocus(Qt::TabFocusReason);

    // The key is sent to whichever widget has the keyboard, here and below, and not to Save by
    // name. Had the focus slipped to Cancel, Enter would press that and the test would see it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(sheet->writes, 1);
    // While it saves, Enter does nothing at all.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet->writes, 1);
    EXPECT_FALSE(result.isFinished());
    failing.fail(std::make_exception_ptr(CustomerPhoneExistsException()));
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    // The keyboard must be back on Save by the time the sheet stops being busy; the next Enter
    // depends on it.
    EXPECT_EQ(QApplication::focusWidget(), sheet->save);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet->writes, 2);
    passing.promise->addResult(Saved{QStringLiteral("Ali")});
    passing.promise->finish();
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    ASSERT_TRUE(result.result().has_value()) << "saved, not cancelled";
    EXPECT_EQ(result.result()->name, QStringLiteral("Ali"));
}

TEST_F(OverlayTest, tabKeepsTheFocusInsideTheSheet) {
    // A field on the page beneath gives the focus somewhere wrong to go if the sheet lets it out.
    auto* below = new QLineEdit(m_page);
    below->show();
    auto* sheet = new NameSheet;
    OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    QApplication::setActiveWindow(&m_window);
    sheet->field->lineEdit()->setFocus();
    // NameSheet adds one field and one button, so six Tabs run past its last stop, where the focus
    // has to come round again instead of moving to the page.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(OverlayRoute::of(sheet)->isAncestorOf(QApplication::focusWidget())) << "tab " << i;
    }
    // Backtab goes the other way, where the same rule holds.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), below);
}

// Enter in a field that moves on, with nothing after it in the sheet that
// takes the keyboard: it stays in the sheet, never on the page beneath.
TEST_F(OverlayTest, enterInTheLastFieldThatMovesOnKeepsTheKeyboardInTheSheet) {
    auto* below = new QLineEdit(m_page);
    below->show();
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    auto* sheet = new NameSheet;
    sheet->field->setKeyboardAction(AppTextField::KeyboardAction::next);
    // A disabled button cannot take the keyboard, so the field's "next" action finds nothing
    // behind it in the sheet.
    sheet->save->setEnabled(false);
    OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    sheet->field->lineEdit()->setFocus();
    QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Return);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), below);
    EXPECT_TRUE(OverlayRoute::of(sheet)->isAncestorOf(QApplication::focusWidget()));
}

// Closing a route returns the keyboard to the widget that had it before the route opened, so
// typing can go on where it stopped.
TEST_F(OverlayTest, aClosedRouteGivesTheKeyboardBack) {
    auto* below = new QLineEdit(m_page);
    below->show();
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    struct Case {
        const char* what;
        QWidget* focusedBefore;
        QWidget* focusedAfter;
    };
    // With nothing focused before, the overlay host (here the window) takes it.
    const Case cases[] = {{"a field had it", below, below}, {"nothing had it", nullptr, &m_window}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.focusedBefore) {
            c.focusedBefore->setFocus();
        } else if (QApplication::focusWidget()) {
            // The first round ends with the focus back in the field below. It has to be cleared
            // here, or the second round would not start with nothing focused.
            QApplication::focusWidget()->clearFocus();
        }
        auto* sheet = new NameSheet;
        QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
        sheet->field->lineEdit()->setFocus();
        QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
        // Read as soon as the result has finished, with no further settling: the focus must be
        // back by the time the caller learns of the answer.
        EXPECT_EQ(QApplication::focusWidget(), c.focusedAfter);
    }
}

TEST_F(OverlayTest, aRouteThatRefusesStaysOnEscape) {
    auto* sheet = new NameSheet;
    QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    OverlayRoute* route = OverlayRoute::of(sheet);
    bool allow = false;
    // The guard captures the flag by reference and is asked again at each attempt. The first
    // Escape meets false and the route stays; after the flag changes, the same key closes it.
    route->setPopGuard([&] { return allow; });
    QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Escape);
    // Gives a route that closed wrongly the time to show it before the result is checked.
    settle();
    EXPECT_FALSE(result.isFinished());
    allow = true;
    QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
}

// Content with no field but one action it names (its focus proxy) opens
// with the keyboard on it: Enter answers at once, without a Tab first.
TEST_F(OverlayTest, aRouteOpensWithTheKeyboardOnTheActionItsContentNames) {
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("Done")));
    auto* close = new AppButton(QStringLiteral("Close"));
    layout->addWidget(close);
    content->setFocusProxy(close);
    // The value handed to finish() becomes the caller's answer. It is a bool because the route is
    // presented with present<bool>, which wraps it in an optional.
    close->setAction([content] { OverlayRoute::of(content)->finish(true); });
    QFuture<std::optional<bool>> result = OverlayRoute::present<bool>(m_page, content, OverlayRoute::Kind::sheet);
    // Checked directly after present(), so the focus has to be set while the route opens and not
    // in a later event.
    EXPECT_EQ(QApplication::focusWidget(), close);
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
    EXPECT_EQ(result.result(), std::optional<bool>(true));
}

// A question opens with the keyboard on its safe answer, its focus ring
// showing even when the question came from a click, and Enter takes it:
// "Discard what you typed?" answered with Enter keeps the sheet and its text.
TEST_F(OverlayTest, aQuestionOpensOnItsSafeAnswerWithItsRingAndEnterTakesIt) {
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);
    // initFrom copies the window's WA_KeyboardFocusChange attribute into the option's state, the
    // flag a style can consult before it draws a focus ring. Focus alone is therefore not enough
    // for this to be true.
    const auto ringShown = [](QWidget* button) {
        QStyleOption option;
        option.initFrom(button);
        return button->hasFocus() && (option.state & QStyle::State_KeyboardFocusChange);
    };
    // Cancel is the safe answer in both variants, so a plain question must not open on its confirm
    // button either.
    for (const bool destructive : {true, false}) {
        SCOPED_TRACE(destructive ? "destructive" : "plain");
        m_window.setAttribute(Qt::WA_KeyboardFocusChange, false);  // as after a click
        QFuture<bool> answer = ConfirmDialog::show(m_page, QStringLiteral("Sign out?"), QStringLiteral("Sure?"),
                                                   QStringLiteral("Sign out"), destructive);
        auto* dialog = qobject_cast<ConfirmDialog*>(OverlayRoute::openOn(&m_window).last()->content());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), dialog->cancelButton());
        EXPECT_TRUE(ringShown(dialog->cancelButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
        EXPECT_FALSE(answer.result());
        settle();
    }

    auto* sheet = new NameSheet;
    QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
    sheet->field->lineEdit()->setFocus();
    // The name is typed key by key and not set, because it is typed text that makes Escape ask
    // first.
    QTest::keyClicks(sheet->field->lineEdit(), QStringLiteral("Ali"));
    m_window.setAttribute(Qt::WA_KeyboardFocusChange, false);
    QTest::keyClick(sheet->field->lineEdit(), Qt::Key_Escape);
    settle();
    // The sheet and the question on top of it. The newer route comes last in the list, which is
    // why last() is used to reach the question.
    ASSERT_EQ(OverlayRoute::openOn(&m_window).size(), 2);
    auto* question = qobject_cast<ConfirmDialog*>(OverlayRoute::openOn(&m_window).last()->content());
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(ringShown(question->cancelButton()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter took Cancel: the question is gone and one route, the sheet, remains with its text. The
    // keyboard must return to the field, so the user can carry on typing.
    ASSERT_TRUE(waitUntil([&] { return OverlayRoute::openOn(&m_window).size() == 1; }));
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(sheet->field->text(), QStringLiteral("Ali"));
    EXPECT_EQ(QApplication::focusWidget(), sheet->field->lineEdit());
}

// Typed text is never dropped unasked, whichever way the user closes the
// sheet: each way asks the same question, and only its yes closes.
TEST_F(OverlayTest, everyWayOfClosingASheetWithTypedTextAsksFirst) {
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    struct Case {
        const char* how;
        std::function<void(NameSheet*, OverlayRoute*)> close;
    };
    const Case cases[] = {
        {"Escape in the field", [](NameSheet* s, OverlayRoute*) { QTest::keyClick(s->field->lineEdit(), Qt::Key_Escape); }},
        {"Escape on the backdrop",
         [](NameSheet*, OverlayRoute* r) {
             // Moves the keyboard from the field to the route itself, so this Escape does not pass
             // through the field on its way.
             r->setFocus(Qt::OtherFocusReason);
             QTest::keyClick(r, Qt::Key_Escape);
         }},
        {"a click beside the sheet", [](NameSheet*, OverlayRoute* r) { QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(5, 5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto* sheet = new NameSheet;
        QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
        OverlayRoute* route = OverlayRoute::of(sheet);
        sheet->field->lineEdit()->setFocus();
        QTest::keyClicks(sheet->field->lineEdit(), QStringLiteral("Ali"));
        // The same sheet is asked about twice. Answering no must leave it able to ask again, and
        // answering yes then closes it.
        for (const bool discard : {false, true}) {
            c.close(sheet, route);
            settle();
            // Sheet and question together make two routes, on the second attempt as well as on the
            // first.
            ASSERT_EQ(OverlayRoute::openOn(&m_window).size(), 2);
            auto* question = qobject_cast<ConfirmDialog*>(OverlayRoute::openOn(&m_window).last()->content());
            ASSERT_NE(question, nullptr);
            QStringList texts;
            for (const QLabel* label : question->findChildren<QLabel*>()) texts << label->text();
            EXPECT_TRUE(texts.contains(QStringLiteral("Discard what you typed?"))) << texts.join(u'|').toStdString();
            EXPECT_FALSE(result.isFinished());
            QTest::mouseClick(discard ? question->confirmButton() : question->cancelButton(), Qt::LeftButton);
            // After no, one route is left, the sheet; after yes both are gone, so the count is 0.
            ASSERT_TRUE(waitUntil([&] { return OverlayRoute::openOn(&m_window).size() == (discard ? 0 : 1); }));
            settle();  // the sheet hears the answer from the event loop
        }
        ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
        // Discarding gives the caller an empty optional, the same answer as closing a sheet in
        // which nothing was typed.
        EXPECT_FALSE(result.result().has_value());
    }

    // Nothing typed: each way closes at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto* sheet = new NameSheet;
        QFuture<std::optional<Saved>> result = OverlayRoute::present<Saved>(m_page, sheet, OverlayRoute::Kind::sheet);
        sheet->field->lineEdit()->setFocus();
        c.close(sheet, OverlayRoute::of(sheet));
        // Nobody answers a question in this loop, so the result can only finish if none was put in
        // the way.
        ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }));
        settle();
        EXPECT_TRUE(OverlayRoute::openOn(&m_window).isEmpty());
    }
}

}  // namespace
}  // namespace borvik
