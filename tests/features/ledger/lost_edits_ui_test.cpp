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
#include "features/reminders/presentation/notifications_bell.h"
#include "core/utils/qt_print.h"
#include "features/sync/sync_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/frame_tile.h"

#include <QLabel>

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
                const auto row = [screen, &c]() -> FrameTile* {
                    for (FrameTile* tile : screen->findChildren<FrameTile*>()) {
                        if (tile->subtitle() == QString::fromUtf8(c.line)) return tile;
                    }
                    return nullptr;
                };
                shown.says = [row, &c] { return row() && row()->title() == QString::fromUtf8(c.record); };
                shown.applyAgain = [row] {
                    ASSERT_NE(row(), nullptr);
                    row()->activate();
                };
                // The row's own button, beside the values.
                shown.dismiss = [row] {
                    ASSERT_NE(row(), nullptr);
                    auto* dismiss = row()->findChild<AppButton*>();
                    ASSERT_NE(dismiss, nullptr);
                    EXPECT_EQ(dismiss->label(), st::dismissLost());
                    dismiss->click();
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
TEST_F(LostEditsUiTest, theBellListsTheNewestNotesAndADismissalMovesOneRow) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const QString shop = ledgerSession().shop.id;
    const QString user = ledgerSession().user.id;
    constexpr int kMine = 60;
    onDb([=](Connection& c) {
        const qint64 start = Clock::nowUtc().toSecsSinceEpoch();
        for (int i = 0; i < kMine + 3; ++i) {
            const bool mine = i < kMine;
            const nlohmann::json values =
                nlohmann::json::array({{{"field", "amount"}, {"mine", (6000 + i) * 100}, {"kept", 500000}}});
            c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                                     "user_id) VALUES (?1, ?2, 'debts', ?3, ?4, ?5, ?6)"),
                      {QStringLiteral("note-%1").arg(i), shop, debt.id, QString::fromStdString(values.dump()),
                       start + i, mine ? user : QStringLiteral("seller-1")});
        }
    });
    auto* screen = new NotificationsScreen(container(), m_host.get());
    screen->show();
    QWidget* block = screen->findChild<QWidget*>(QStringLiteral("lostEditsBlock"));
    ASSERT_NE(block, nullptr);
    // The rows of the block, top to bottom, by the value each names.
    const auto rows = [block] {
        QList<FrameTile*> tiles = block->findChildren<FrameTile*>();
        tiles.removeIf([block](FrameTile* t) { return !t->isVisibleTo(block); });
        std::sort(tiles.begin(), tiles.end(), [](FrameTile* a, FrameTile* b) { return a->y() < b->y(); });
        return tiles;
    };
    // Whether the row names the i-th note's own amount.
    const auto names = [](FrameTile* row, int i) { return row->subtitle().contains(Money::format((6000 + i) * 100)); };
    ASSERT_TRUE(spinUntil([&] { return rows().size() == kBellNotes; }));
    AppButton* showAll = block->findChild<AppButton*>(QStringLiteral("showAllLost"));
    ASSERT_NE(showAll, nullptr);
    EXPECT_TRUE(showAll->isVisibleTo(screen));
    const QList<FrameTile*> before = rows();
    EXPECT_TRUE(names(before.front(), kMine - 1)) << before.front()->subtitle().toStdString();
    EXPECT_TRUE(names(before.back(), kMine - kBellNotes)) << before.back()->subtitle().toStdString();

    // The third newest dismissed.
    auto* dismiss = before[2]->findChild<AppButton*>();
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    ASSERT_TRUE(spinUntil([&] { return !rows().contains(before[2]) && rows().size() == kBellNotes; }));
    QList<FrameTile*> after = rows();
    QList<FrameTile*> kept = before;
    kept.removeAt(2);
    EXPECT_EQ(after.mid(0, kBellNotes - 1), kept);
    EXPECT_TRUE(names(after.back(), kMine - kBellNotes - 1)) << after.back()->subtitle().toStdString();

    showAll->click();
    ASSERT_TRUE(spinUntil([&] { return rows().size() == kMine - 1; }));
    EXPECT_FALSE(showAll->isVisibleTo(screen));
    EXPECT_TRUE(names(rows().back(), 0)) << rows().back()->subtitle().toStdString();
}

}  // namespace
