// The edits the sync did not keep, where their author sees them: the bell,
// a debt's sheet and a customer's page. Each names the record, the field,
// the user's value and the value kept; "Apply again" writes a new edit from
// the record as it stands and "Dismiss" only forgets the note.

#include "core/router/router_provider.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/ledger/lost_edit_providers.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/reminders/notifications_items.h"
#include "features/reminders/presentation/lost_notes_list.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/reminders/reminder_providers.h"
#include "core/utils/qt_print.h"
#include "features/sync/sync_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

namespace st = texts::sync;

class LostEditsUiTest : public LedgerUiFixture {
protected:
    void SetUp() override {
        LedgerUiFixture::SetUp();
        AppL10n::setActive(L10nKind::en);
    }
    std::vector<ProviderOverride> extraOverrides() override {
        // The onboarding flag stays unknown, which lets the router in; no service.
        return {overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>()),
                overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>())};
    }

    template <class F>
    auto onDb(F fn) {
        return awaitUi(m_db->transaction(std::move(fn)));
    }
    // The row as the service last sent it: version 3, nothing of it queued.
    void asPulled(const QString& table, const QString& id) {
        onDb([table, id](Connection& c) {
            c.execute(QStringLiteral("UPDATE %1 SET version = 3, is_synced = 1 WHERE id = ?1").arg(table), {id});
            c.execute(QStringLiteral("DELETE FROM sync_queue"));
        });
    }
    // What the sync does when the service kept another value: writes it and
    // notes the user's.
    void loseEdit(const QString& table, const QString& id, const QString& field, const nlohmann::json& mine,
                  const nlohmann::json& kept) {
        const nlohmann::json values = nlohmann::json::array({{{"field", field.toStdString()}, {"mine", mine}, {"kept", kept}}});
        const QString shop = ledgerSession().shop.id;
        onDb([=](Connection& c) {
            const SqlValue keptValue = kept.is_null()     ? SqlValue()
                                       : kept.is_string() ? SqlValue(QString::fromStdString(kept.get<std::string>()))
                                                          : SqlValue(qint64(kept.get<qint64>()));
            c.execute(QStringLiteral("UPDATE %1 SET \"%2\" = ?2 WHERE id = ?1").arg(table, field), {id, keptValue});
            c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at) "
                                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                      {QStringLiteral("lost-1"), shop, table, id, QString::fromStdString(values.dump()), Clock::nowUtc()});
        });
    }
    // `mine` notes of the signed-in user on the debt's amount, then `others`
    // of another user, a second apart: note-0 the oldest.
    void addAmountNotes(const QString& debtId, int mine, int others = 0) {
        const QString shop = ledgerSession().shop.id;
        const QString user = ledgerSession().user.id;
        onDb([=](Connection& c) {
            const qint64 start = Clock::nowUtc().toSecsSinceEpoch();
            for (int i = 0; i < mine + others; ++i) {
                const nlohmann::json values =
                    nlohmann::json::array({{{"field", "amount"}, {"mine", (6000 + i) * 100}, {"kept", 500000}}});
                c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, "
                                         "noted_at, user_id) VALUES (?1, ?2, 'debts', ?3, ?4, ?5, ?6)"),
                          {QStringLiteral("note-%1").arg(i), shop, debtId, QString::fromStdString(values.dump()),
                           start + i, i < mine ? user : QStringLiteral("seller-1")});
            }
        });
    }
    QString column(const QString& table, const QString& id, const QString& name) {
        return onDb([=](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(QStringLiteral("SELECT \"%1\" FROM %2 WHERE id = ?1").arg(name, table), {id});
            return v && !v->isNull() ? v->toText() : QString();
        });
    }
    // The base of the row's queued change; "none" when nothing is queued.
    QString queuedBase(const QString& id) {
        return onDb([id](Connection& c) {
            const std::optional<SqlValue> v =
                c.scalar(QStringLiteral("SELECT ifnull(base_version, 'new') FROM sync_queue WHERE entity_id = ?1"), {id});
            return v ? v->toText() : QStringLiteral("none");
        });
    }
    qint64 notes() {
        return onDb([](Connection& c) { return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_lost_edits"))->toInteger(); });
    }
    bool answer(bool yes) {
        if (!spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; })) return false;
        ConfirmDialog* dialog = topOverlay<ConfirmDialog>();
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
        return true;
    }
    static AppButton* button(QWidget* root, const QString& label) {
        for (AppButton* b : root->findChildren<AppButton*>()) {
            if (b->label() == label && b->isVisibleTo(root)) return b;
        }
        return nullptr;
    }
    // The bell's list of notes.
    static LostNotesView* notesList(QWidget* screen) {
        return screen ? screen->findChild<LostNotesView*>(QStringLiteral("lostEditsList")) : nullptr;
    }
    // The row of the note whose values read `values`; -1 for none.
    static int noteRow(LostNotesView* list, const QString& values) {
        if (!list) return -1;
        for (int row = 0; row < list->notes()->rowCount(); ++row) {
            if (list->notes()->valuesText(row) == values) return row;
        }
        return -1;
    }
    // The row's button, where it is painted.
    static QRect noteButton(LostNotesView* list, int row, LostNoteAction action) {
        list->doItemsLayout();
        const qsizetype at = list->notes()->actions(row).indexOf(action);
        if (at < 0) return {};
        return LostNoteDelegate::buttonRects(*list->notes(), row, list->visualRect(list->notes()->index(row, 0)))[at];
    }
    static void clickNoteButton(LostNotesView* list, int row, LostNoteAction action) {
        const QRect button = noteButton(list, row, action);
        ASSERT_TRUE(button.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    }
    static bool showsText(QWidget* root, const QString& text) {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(root)) return true;
        }
        return false;
    }
};

enum class Screen { bell, debtSheet, customerPage };

// A screen that shows the note, and how its user applies it again.
struct Shown {
    QWidget* root = nullptr;
    // The record and the values, as the screen says them.
    std::function<bool()> says;
    std::function<void()> applyAgain;
    std::function<void()> dismiss;
};

TEST_F(LostEditsUiTest, eachScreenNamesTheLostValueAndAppliesOrForgetsIt) {
    const struct {
        const char* name;
        Screen screen;
        const char* table;
        const char* field;
        nlohmann::json mine;
        nlohmann::json kept;
        const char* line;
        const char* record;
    } cases[] = {
        {"a debt's amount in the bell", Screen::bell, "debts", "amount", 700000, 500000,
         "Amount: yours 7 000 so'm, kept 5 000 so'm", "Debt \"Ali\", 1 March"},
        {"a customer's phone in the bell", Screen::bell, "customers", "phone", "+998901112233", "+998935551122",
         "Phone: yours +998 90 111 22 33, kept +998 93 555 11 22", "Customer \"Ali\""},
        {"a debt's description on its sheet", Screen::debtSheet, "debts", "description", "rice", "flour",
         "Description: yours rice, kept flour", nullptr},
        {"a debt's amount on its sheet", Screen::debtSheet, "debts", "amount", 700000, 500000,
         "Amount: yours 7 000 so'm, kept 5 000 so'm", nullptr},
        {"a customer's name on the customer's page", Screen::customerPage, "customers", "full_name", "Ali aka", "Ali",
         "Name: yours Ali aka, kept Ali", nullptr},
        {"a customer's address on the customer's page", Screen::customerPage, "customers", "address", "Chorsu 5",
         nullptr, "Address: yours Chorsu 5, kept (empty)", nullptr},
    };
    for (const bool apply : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (apply ? ", applied again" : ", dismissed"));
            const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998935551122"));
            const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
            const QString table = QString::fromLatin1(c.table);
            const QString field = QString::fromLatin1(c.field);
            const QString id = table == QLatin1String("debts") ? debt.id : ali.id;
            asPulled(table, id);
            loseEdit(table, id, field, c.mine, c.kept);
            const QString kept = column(table, id, field);

            Shown shown;
            if (c.screen == Screen::bell) {
                auto* screen = new NotificationsScreen(container(), m_host.get());
                shown.root = screen;
                const auto row = [screen, &c] { return noteRow(notesList(screen), QString::fromUtf8(c.line)); };
                shown.says = [screen, row, &c] {
                    return row() >= 0 && notesList(screen)->notes()->recordText(row()) == QString::fromUtf8(c.record);
                };
                // The row's own buttons, beside the values.
                shown.applyAgain = [screen, row] {
                    ASSERT_GE(row(), 0);
                    clickNoteButton(notesList(screen), row(), LostNoteAction::applyAgain);
                };
                shown.dismiss = [screen, row] {
                    ASSERT_GE(row(), 0);
                    clickNoteButton(notesList(screen), row(), LostNoteAction::dismiss);
                };
            } else {
                QWidget* root = nullptr;
                if (c.screen == Screen::debtSheet) {
                    DebtDetailSheet::show(m_host.get(), container(), debt.id);
                    root = topOverlay<DebtDetailSheet>();
                } else {
                    root = new CustomerDetailView(container(), ali.id, m_host.get());
                }
                shown.root = root;
                shown.says = [root, &c] {
                    return showsText(root, st::lostBlock()) && showsText(root, QString::fromUtf8(c.line));
                };
                shown.applyAgain = [root] {
                    ASSERT_NE(button(root, st::applyAgain()), nullptr);
                    button(root, st::applyAgain())->click();
                };
                shown.dismiss = [root] {
                    ASSERT_NE(button(root, st::dismissLost()), nullptr);
                    button(root, st::dismissLost())->click();
                };
            }
            ASSERT_NE(shown.root, nullptr);
            shown.root->show();
            ASSERT_TRUE(spinUntil(shown.says));

            if (apply) {
                shown.applyAgain();
                ASSERT_TRUE(answer(true));
                ASSERT_TRUE(spinUntil([&] { return notes() == 0; }));
                // The user's value, as a new edit made from the version the
                // device last took from the service.
                EXPECT_EQ(column(table, id, field), c.mine.is_string() ? QString::fromStdString(c.mine.get<std::string>())
                                                                        : QString::fromStdString(c.mine.dump()));
                EXPECT_EQ(queuedBase(id), QStringLiteral("3"));
                EXPECT_EQ(column(table, id, QStringLiteral("version")), QStringLiteral("4"));
            } else {
                shown.dismiss();
                ASSERT_TRUE(spinUntil([&] { return notes() == 0; }));
                EXPECT_EQ(column(table, id, field), kept);
                EXPECT_EQ(queuedBase(id), QStringLiteral("none"));
            }
            // Nothing is left to tell on the screen.
            EXPECT_TRUE(spinUntil([&] { return !shown.says(); }));
            if (c.screen == Screen::debtSheet) {
                OverlayRoute::of(shown.root)->dismiss();
                ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
            } else {
                delete shown.root;
            }
            // The next case's customer takes the same phone.
            onDb([](Connection& db) { db.execute(QStringLiteral("UPDATE customers SET deleted_at = 1")); });
        }
    }
}

// The open sheet shows the debt as it now stands beside the note: the
// service's amount once the sync has written it, the user's once applied again.
TEST_F(LostEditsUiTest, theOpenSheetFollowsTheAmountTheNoteSpeaksOf) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 600000, QDate(2024, 3, 1));
    asPulled(QStringLiteral("debts"), debt.id);
    DebtDetailSheet::show(m_host.get(), container(), debt.id);
    auto* sheet = topOverlay<DebtDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    const auto shownAmount = [&] {
        auto* label = sheet->findChild<QLabel*>(QStringLiteral("remainingAmount"));
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return shownAmount() == QStringLiteral("6 000 so'm"); }));

    onDb([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE debts SET amount = 700000, remaining = 700000 WHERE id = ?1"), {debt.id});
    });
    loseEdit(QStringLiteral("debts"), debt.id, QStringLiteral("amount"), 600000, 700000);
    ASSERT_TRUE(spinUntil([&] { return showsText(sheet, QStringLiteral("Amount: yours 6 000 so'm, kept 7 000 so'm")); }));
    EXPECT_TRUE(spinUntil([&] { return shownAmount() == QStringLiteral("7 000 so'm"); })) << shownAmount().toStdString();

    ASSERT_NE(button(sheet, st::applyAgain()), nullptr);
    button(sheet, st::applyAgain())->click();
    ASSERT_TRUE(answer(true));
    EXPECT_TRUE(spinUntil([&] { return shownAmount() == QStringLiteral("6 000 so'm"); })) << shownAmount().toStdString();
}

// A value the debt can no longer take is refused with the reason, and the
// note stays to be read or dismissed.
TEST_F(LostEditsUiTest, aValueTheDebtCanNoLongerTakeSaysWhyAndStays) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    pay(ali.id, 200000, QDate(2024, 3, 5));
    asPulled(QStringLiteral("debts"), debt.id);
    loseEdit(QStringLiteral("debts"), debt.id, QStringLiteral("amount"), 150000, 500000);
    DebtDetailSheet::show(m_host.get(), container(), debt.id);
    auto* sheet = topOverlay<DebtDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return button(sheet, st::applyAgain()) != nullptr; }));
    button(sheet, st::applyAgain())->click();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return AppSnackbar::visibleOn(m_host.get()) != nullptr; }));
    EXPECT_EQ(AppSnackbar::visibleOn(m_host.get())->text(),
              QStringLiteral("Your change could not be applied again: "
                             "You can't change the amount of a debt that has payments linked to it."));
    EXPECT_EQ(column(QStringLiteral("debts"), debt.id, QStringLiteral("amount")), QStringLiteral("500000"));
    EXPECT_EQ(notes(), 1);
    EXPECT_EQ(queuedBase(debt.id), QStringLiteral("none"));
}

// A change the service refused for the seller's role is told as a refusal,
// in the user's language, with "Dismiss" alone: nothing applies it again.
TEST_F(LostEditsUiTest, aRefusalIsToldAsWhatItIsWithDismissAlone) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    asPulled(QStringLiteral("debts"), debt.id);
    loseEdit(QStringLiteral("debts"), debt.id, QStringLiteral("status"), "cancelled", "open");
    onDb([](Connection& c) { c.execute(QStringLiteral("UPDATE sync_lost_edits SET refusal = 'cancel'")); });
    const struct {
        L10nKind kind;
        const char* line;
    } cases[] = {
        {L10nKind::en, "Only the owner can cancel the debt 5 000 so'm; it stays open"},
        {L10nKind::ru, "Только владелец может отменить долг 5 000 сум; он остаётся открытым"},
        {L10nKind::uz, "Faqat do'kon egasi qarz 5 000 so'm ni bekor qila oladi; u ochiq qoladi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        AppL10n::setActive(c.kind);
        DebtDetailSheet::show(m_host.get(), container(), debt.id);
        auto* sheet = topOverlay<DebtDetailSheet>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(spinUntil([&] { return showsText(sheet, QString::fromUtf8(c.line)); }));
        EXPECT_NE(button(sheet, st::dismissLost()), nullptr);
        EXPECT_EQ(button(sheet, st::applyAgain()), nullptr);
        EXPECT_EQ(button(sheet, st::deleteAgain()), nullptr);
    }
    AppL10n::setActive(L10nKind::en);
}

// The bell lists the user's newest notes, "Show all" below them while some
// are left out, and never another user's. A note dismissed takes its row
// along and the next one joins at the end; the other rows stay as they were.
// "Show all" pressed from the keyboard leaves it on the last note it showed.
TEST_F(LostEditsUiTest, theBellListsTheNewestNotesAndADismissalMovesOneRow) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    constexpr int kMine = 60;
    addAmountNotes(debt.id, kMine, 3);
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->show();
    LostNotesView* list = notesList(screen);
    ASSERT_NE(list, nullptr);
    LostNotesModel* model = list->notes();
    // The notes listed, top to bottom, by id.
    const auto ids = [model] {
        QStringList out;
        for (const LostEdit& note : model->rows()) out << note.id;
        return out;
    };
    // Whether the row names the i-th note's own amount.
    const auto names = [model](int row, int i) { return model->valuesText(row).contains(Money::format((6000 + i) * 100)); };
    ASSERT_TRUE(spinUntil([&] { return model->rowCount() == kBellNotes; }));
    AppButton* showAll = screen->findChild<AppButton*>(QStringLiteral("showAllLost"));
    ASSERT_NE(showAll, nullptr);
    EXPECT_TRUE(showAll->isVisibleTo(screen));
    const QStringList before = ids();
    EXPECT_TRUE(names(0, kMine - 1)) << model->valuesText(0).toStdString();
    EXPECT_TRUE(names(kBellNotes - 1, kMine - kBellNotes)) << model->valuesText(kBellNotes - 1).toStdString();
    // A row below the dismissed one, held as a view holds its current row.
    const QPersistentModelIndex held = model->index(5, 0);

    // The third newest dismissed.
    clickNoteButton(list, 2, LostNoteAction::dismiss);
    ASSERT_TRUE(spinUntil([&] { return !ids().contains(before[2]) && model->rowCount() == kBellNotes; }));
    QStringList kept = before;
    kept.removeAt(2);
    EXPECT_EQ(ids().mid(0, kBellNotes - 1), kept);
    EXPECT_TRUE(names(kBellNotes - 1, kMine - kBellNotes - 1)) << model->valuesText(kBellNotes - 1).toStdString();
    EXPECT_EQ(held.row(), 4);

    m_host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    showAll->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return showAll->hasFocus(); }));
    QTest::keyClick(showAll, Qt::Key_Space);
    ASSERT_TRUE(spinUntil([&] { return model->rowCount() == kMine - 1; }));
    EXPECT_FALSE(showAll->isVisibleTo(screen));
    EXPECT_TRUE(names(kMine - 2, 0)) << model->valuesText(kMine - 2).toStdString();
    EXPECT_TRUE(list->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(list->currentIndex().row(), kBellNotes - 1);
}

// "All good" is said of what is known: not while the notes are still being
// read, and once they are read and there are none.
TEST_F(LostEditsUiTest, theBellSaysAllGoodOnlyOnceItsNotesAreRead) {
    ASSERT_FALSE(container().read(lostEditsProvider)->state().hasValue());
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->show();
    EXPECT_FALSE(showsText(screen, texts::reminders::allGood()));
    ASSERT_TRUE(spinUntil([&] { return container().read(lostEditsProvider)->state().hasValue(); }));
    EXPECT_TRUE(spinUntil([&] { return showsText(screen, texts::reminders::allGood()); }));
}

// Nor while the reminders and the owner's bills, borrowings and dates are
// still being read, the notes already known.
TEST_F(LostEditsUiTest, theBellSaysAllGoodOnlyOnceItsOtherListsAreRead) {
    container().read(lostEditsProvider);
    ASSERT_TRUE(spinUntil([&] { return container().read(lostEditsProvider)->state().hasValue(); }));
    ASSERT_FALSE(container().read(remindersProvider)->state().hasValue());
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->show();
    EXPECT_FALSE(showsText(screen, texts::reminders::allGood()));
    ASSERT_TRUE(spinUntil([&] { return container().read(remindersProvider)->state().hasValue(); }));
    EXPECT_TRUE(spinUntil([&] { return showsText(screen, texts::reminders::allGood()); }));
}

// Measuring a row's words is most of what the page costs: each row is
// measured once, at the width it keeps once the page has made room for its
// scroll bar, whether the notes arrive on the open page or were read before
// it opened, as the bell's badge keeps them.
TEST_F(LostEditsUiTest, theBellMeasuresEachRowOnceAtTheWidthItKeeps) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    // More rows than the window holds: the page needs its scroll bar.
    constexpr int kMine = 60;
    addAmountNotes(debt.id, kMine);
    // Notes the widths each row was measured at.
    class MeasuringDelegate : public LostNoteDelegate {
    public:
        explicit MeasuringDelegate(QListView* list) : LostNoteDelegate(list), m_list(list) {}
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
            const auto* model = static_cast<const LostNotesModel*>(index.model());
            const int width = m_list->viewport()->width();
            if (!model->heightAt(index.row(), width)) widths[index.row()] << width;
            return LostNoteDelegate::sizeHint(option, index);
        }
        mutable QHash<int, QList<int>> widths;

    private:
        QListView* m_list;
    };
    const struct {
        const char* name;
        bool held;
    } cases[] = {{"the notes arrive on the open page", false}, {"the notes were read before it opened", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(container().read(lostEditsProvider)->state().hasValue(), c.held);
        auto* screen = new NotificationsScreen(container(), m_host.get());
        screen->resize(m_host->size());
        LostNotesView* list = notesList(screen);
        ASSERT_NE(list, nullptr);
        auto* measuring = new MeasuringDelegate(list);
        list->setItemDelegate(measuring);
        screen->show();
        LostNotesModel* model = list->notes();
        auto* page = screen->findChild<QScrollArea*>();
        ASSERT_NE(page, nullptr);
        // Settled: the page's scroll bar in, every row measured at the list's width, and painted.
        const auto settled = [&] {
            if (model->rowCount() != kBellNotes || !page->verticalScrollBar()->isVisible()) return false;
            for (int row = 0; row < kBellNotes; ++row) {
                if (!model->heightAt(row, list->viewport()->width())) return false;
            }
            return true;
        };
        ASSERT_TRUE(spinUntil(settled));
        screen->grab();
        for (int row = 0; row < kBellNotes; ++row) {
            EXPECT_EQ(measuring->widths.value(row), QList<int>{list->viewport()->width()}) << "row " << row;
        }
        // The rows stand where they were measured: one under the other, each holding its words.
        const QRect last = list->visualRect(model->index(kBellNotes - 1, 0));
        EXPECT_EQ(last.bottom() + 1, list->viewport()->height());
        delete screen;
    }
}

// The page is painted once the rows it shows are in: the rows out of sight
// join and are measured after the first frame, in room the list kept for
// them, so the list's height (the page's scroll bar) stays as the first frame
// had it, whether the page opens as its notes arrive or "Show all" lists the
// rest. Scrolled to, the last row stands at its measured height, the list as
// tall as its rows.
TEST_F(LostEditsUiTest, theBellPaintsTheRowsInSightFirstAndKeepsRoomForTheRest) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    // More than "Show all" lists in one turn.
    constexpr int kMine = 400;
    addAmountNotes(debt.id, kMine);
    // The page's other lists are read first: only the notes change the page.
    ASSERT_TRUE(spinUntil([&] { return container().read(notificationItemsProvider)->known; }));
    ASSERT_FALSE(container().read(lostEditsProvider)->state().hasValue());

    // As the list's first paint began: the rows measured, whether they reach
    // past the page's bottom, the list's height and the page's scroll range.
    struct FirstPaint : QObject {
        QScrollArea* page = nullptr;
        LostNotesView* list = nullptr;
        bool seen = false;
        int measured = 0;
        bool reachesBottom = false;
        int height = -1;
        int range = -1;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() != QEvent::Paint || seen) return false;
            seen = true;
            const LostNotesModel* model = list->notes();
            const int width = list->viewport()->width();
            while (measured < model->rowCount() && model->heightAt(measured, width)) ++measured;
            height = list->height();
            range = page->verticalScrollBar()->maximum();
            if (measured > 0) {
                const QRect last = list->visualRect(model->index(measured - 1, 0));
                const QPoint bottom = list->viewport()->mapTo(page->viewport(), last.bottomLeft());
                reachesBottom = bottom.y() >= page->viewport()->height();
            }
            return false;
        }
    };
    const struct {
        const char* name;
        bool showAll;
        int rows;
    } cases[] = {{"the page opens as its notes arrive", false, kBellNotes}, {"\"Show all\"", true, kMine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = new NotificationsScreen(container(), m_host.get());
        screen->resize(m_host->size());
        LostNotesView* list = notesList(screen);
        ASSERT_NE(list, nullptr);
        LostNotesModel* model = list->notes();
        auto* page = screen->findChild<QScrollArea*>();
        ASSERT_NE(page, nullptr);
        FirstPaint first;
        first.page = page;
        first.list = list;
        const auto allIn = [&](int rows) {
            if (model->rowCount() != rows || model->filling()) return false;
            for (int row = 0; row < rows; ++row) {
                if (!model->heightAt(row, list->viewport()->width())) return false;
            }
            return true;
        };
        screen->show();
        if (c.showAll) {
            ASSERT_TRUE(spinUntil([&] { return allIn(kBellNotes); }));
            QCoreApplication::sendPostedEvents();
            list->viewport()->installEventFilter(&first);
            screen->findChild<AppButton*>(QStringLiteral("showAllLost"))->click();
        } else {
            list->viewport()->installEventFilter(&first);
        }
        ASSERT_TRUE(spinUntil([&] { return first.seen; }));
        list->viewport()->removeEventFilter(&first);
        // The first frame waited for the rows in sight alone.
        EXPECT_TRUE(first.reachesBottom);
        EXPECT_LT(first.measured, c.rows);
        ASSERT_TRUE(spinUntil([&] { return allIn(c.rows); }));
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(list->height(), first.height);
        EXPECT_EQ(page->verticalScrollBar()->maximum(), first.range);

        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        const int last = c.rows - 1;
        const QRect rect = list->visualRect(model->index(last, 0));
        EXPECT_EQ(rect.height(), model->heightAt(last, list->viewport()->width()).value_or(-1));
        EXPECT_EQ(rect.bottom() + 1, list->viewport()->height());
        const int bottom = list->viewport()->mapTo(page->viewport(), rect.bottomLeft()).y();
        EXPECT_TRUE(bottom >= 0 && bottom < page->viewport()->height()) << bottom;
        delete screen;
    }
}

// Each row of the bell shows its buttons side by side at its end: "Apply
// again" (or "Delete again") beside "Dismiss", and "Dismiss" alone for a note
// whose record was deleted there. A click on a painted button runs it, and the
// keyboard reaches every button: Tab and Shift+Tab button by button through
// the rows and on out of the list, Left and Right within a row, Up and Down
// from row to row, Enter to press.
TEST_F(LostEditsUiTest, theBellRowsShowTheirButtonsAndTheKeyboardReachesThem) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt kept = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const Debt gone = addDebt(ali.id, 300000, QDate(2024, 3, 2));
    const QString shop = ledgerSession().shop.id;
    const QString user = ledgerSession().user.id;
    const struct {
        const char* id;
        QString entity;
        nlohmann::json values;
        QStringList buttons;
    } notes_[] = {
        // Oldest first: the list shows the newest first.
        {"gone", gone.id, nlohmann::json::array({{{"field", "amount"}, {"mine", 400000}, {"kept", 300000}}}),
         {st::dismissLost()}},
        {"deletion", kept.id, nlohmann::json::array({{{"field", "deleted_at"}, {"mine", "2024-03-10T10:00:00.000Z"},
                                                       {"kept", nullptr}}}),
         {st::deleteAgain(), st::dismissLost()}},
        {"edit", kept.id, nlohmann::json::array({{{"field", "amount"}, {"mine", 700000}, {"kept", 500000}}}),
         {st::applyAgain(), st::dismissLost()}},
    };
    onDb([&](Connection& c) {
        // Deleted on the other computer: the deletion came with a pull.
        c.execute(QStringLiteral("UPDATE debts SET deleted_at = 1, is_synced = 1 WHERE id = ?1"), {gone.id});
        const qint64 start = Clock::nowUtc().toSecsSinceEpoch();
        qint64 at = start;
        for (const auto& note : notes_) {
            c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                                     "user_id) VALUES (?1, ?2, 'debts', ?3, ?4, ?5, ?6)"),
                      {QString::fromLatin1(note.id), shop, note.entity, QString::fromStdString(note.values.dump()),
                       at++, user});
        }
    });
    m_host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->resize(m_host->size());
    screen->show();
    // What the keyboard reaches after the page.
    auto* next = new QPushButton(QStringLiteral("next"), m_host.get());
    next->show();
    LostNotesView* list = notesList(screen);
    ASSERT_NE(list, nullptr);
    LostNotesModel* model = list->notes();
    ASSERT_TRUE(spinUntil([&] { return model->rowCount() == 3; }));
    list->doItemsLayout();

    for (int row = 0; row < 3; ++row) {
        const auto& note = notes_[2 - row];
        SCOPED_TRACE(note.id);
        ASSERT_EQ(model->item(row).id, QString::fromLatin1(note.id));
        QStringList labels;
        for (LostNoteAction action : model->actions(row)) labels << model->actionLabel(row, action);
        EXPECT_EQ(labels, note.buttons);
        // Painted inside the row, in sight, side by side and apart.
        const QRect rowRect = list->visualRect(model->index(row, 0));
        const QList<QRect> buttons = LostNoteDelegate::buttonRects(*model, row, rowRect);
        ASSERT_EQ(buttons.size(), note.buttons.size());
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(rowRect.contains(buttons[i])) << i;
            EXPECT_TRUE(list->viewport()->rect().contains(buttons[i])) << i;
            if (i > 0) {
                EXPECT_LT(buttons[i - 1].right(), buttons[i].left()) << i;
            }
        }
    }
    // "Apply again" is a button of its own: a click on it asks.
    clickNoteButton(list, 0, LostNoteAction::applyAgain);
    ASSERT_TRUE(answer(false));
    EXPECT_EQ(notes(), 3);

    const auto at = [&] { return std::pair(list->currentIndex().row(), list->focusedButton()); };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    };
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(spinUntil([&] { return list->hasFocus(); }));
    EXPECT_EQ(at(), std::pair(0, 0));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::pair<int, int> then;
    } steps[] = {
        {Qt::Key_Tab, Qt::NoModifier, {0, 1}},        {Qt::Key_Tab, Qt::NoModifier, {1, 0}},
        {Qt::Key_Tab, Qt::NoModifier, {1, 1}},        {Qt::Key_Tab, Qt::NoModifier, {2, 0}},
        {Qt::Key_Tab, Qt::ShiftModifier, {1, 1}},     {Qt::Key_Left, Qt::NoModifier, {1, 0}},
        {Qt::Key_Right, Qt::NoModifier, {1, 1}},      {Qt::Key_Up, Qt::NoModifier, {0, 1}},
        {Qt::Key_Down, Qt::NoModifier, {1, 1}},       {Qt::Key_Down, Qt::NoModifier, {2, 0}},
    };
    for (const auto& step : steps) {
        key(step.key, step.modifiers);
        EXPECT_EQ(at(), step.then) << QKeySequence(step.key | step.modifiers).toString().toStdString();
    }
    // Past the last button, Tab goes on to what follows the list.
    key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);

    // Enter presses the button in focus: "Delete again" asks first ...
    list->setFocus(Qt::OtherFocusReason);
    key(Qt::Key_Up);
    key(Qt::Key_Left);
    ASSERT_EQ(at(), std::pair(1, 0));
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
    ASSERT_TRUE(answer(false));
    EXPECT_EQ(notes(), 3);
    // ... and "Dismiss" forgets the note.
    list->setFocus(Qt::OtherFocusReason);
    key(Qt::Key_Right);
    ASSERT_EQ(at(), std::pair(1, 1));
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return notes() == 2 && model->rowCount() == 2; }));
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->item(1).id, QStringLiteral("gone"));
}

// "Show all" over a thousand notes lists every one, in slices: the window
// handles what comes meanwhile, and the list grows to hold the last row.
TEST_F(LostEditsUiTest, showAllListsEveryNoteAndLetsTheWindowRespondMeanwhile) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    constexpr int kMine = 1000;
    addAmountNotes(debt.id, kMine);
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->resize(m_host->size());
    screen->show();
    LostNotesView* list = notesList(screen);
    ASSERT_NE(list, nullptr);
    LostNotesModel* model = list->notes();
    ASSERT_TRUE(spinUntil([&] { return model->rowCount() == kBellNotes; }));

    // Once the first rows beyond the page have joined, an event is posted; it
    // must be handled while rows are still to come.
    int rowsWhenHandled = -1;
    bool posted = false;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, screen, [&] {
        if (posted || model->rowCount() <= kBellNotes) return;
        posted = true;
        QMetaObject::invokeMethod(screen, [&] { rowsWhenHandled = model->rowCount(); }, Qt::QueuedConnection);
    });
    screen->findChild<AppButton*>(QStringLiteral("showAllLost"))->click();
    ASSERT_TRUE(spinUntil([&] { return model->rowCount() == kMine && !model->filling(); }));
    EXPECT_GT(rowsWhenHandled, kBellNotes);
    EXPECT_LT(rowsWhenHandled, kMine);

    // Every note, newest first, and the list as tall as its rows.
    EXPECT_EQ(model->item(0).id, QStringLiteral("note-%1").arg(kMine - 1));
    EXPECT_EQ(model->item(kMine - 1).id, QStringLiteral("note-0"));
    list->doItemsLayout();
    const QRect last = list->visualRect(model->index(kMine - 1, 0));
    EXPECT_TRUE(last.isValid());
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << last.bottom() << " " << list->viewport()->height();
}

}  // namespace
