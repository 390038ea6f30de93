/*
 * Runs the ledger's detail sheets, customer page and Telegram link dialog as real widgets on the
 * fixture's host, against its database. A test opens a sheet, spins the event loop until its data
 * has loaded, triggers an action, and answers the question if one is asked. It then checks three
 * places: the future the sheet returned, the row read back through a repository, and the snackbar.
 * The link tests swap the API client for one over a canned transport, so requests can be
 * inspected. Loading and writing finish on later turns of the event loop, so the checks wait on
 * conditions before reading results.
 */
#include "data/sync/sync_payloads.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/ledger/presentation/payment_detail_sheet.h"
#include "l10n/texts/ledger_texts.h"
#include "ledger_ui_support.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "core/http/http_transport.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "features/staff/presentation/telegram_link.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/staff_texts.h"
#include "platform/in_memory_secure_storage.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPaintEngine>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::awaitUi;
using testing::spinUntil;

namespace lt = texts::ledger;

// A paint device that keeps the texts drawn on it, so a test can read what a
// delegate painted in a row.
class PaintedTexts : public QPaintDevice {
public:
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return 600;
        case PdmHeight: return 80;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QStringList& texts) : QPaintEngine(AllFeatures), m_texts(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_texts << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& m_texts;
    };
    mutable Engine m_engine{texts};
};

// The texts each row of a list's delegate paints.
QList<QStringList> paintedRows(QListView* list) {
    QList<QStringList> rows;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        PaintedTexts device;
        {
            QPainter painter(&device);
            QStyleOptionViewItem option;
            option.rect = QRect(0, 0, 600, 60);
            option.widget = list;
            list->itemDelegate()->paint(&painter, option, list->model()->index(row, 0));
        }
        rows << device.texts;
    }
    return rows;
}

// The writes of the detail sheets and the customer view: each asks first
// where it should, goes to the ledger only on a yes, and says what it did.
class LedgerDetailTest : public LedgerUiFixture {
protected:
    // Answers the question on top; false when there is none.
    bool answer(bool yes) {
        // The question may come up some event-loop turns after the action that raises it, so this
        // spins first. A false return lets the caller's ASSERT_TRUE stop the test before a null
        // dialog is clicked.
        if (!spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; })) return false;
        ConfirmDialog* dialog = topOverlay<ConfirmDialog>();
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
        return true;
    }
    QString snackbarText() {
        // No visible snackbar reads as an empty string, so a comparison with an expected message
        // fails normally instead of dereferencing null.
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    DebtStatus statusOf(const QString& debtId) {
        // The result of findById is dereferenced unchecked: the debt must still be stored. That
        // holds for a cancelled debt too, since cancelling changes its status and keeps the row.
        return awaitUi(container().read(debtRepositoryProvider)->findById(debtId))->status;
    }
};

// Goes through the question twice on the same sheet, first no and then yes, so a no must leave
// both the row and the sheet usable. The second half repeats the yes with a credit, because the
// empty-payments text and the message depend on the kind.
TEST_F(LedgerDetailTest, aDebtIsCancelledFromItsSheetOnlyAfterAYes) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    // The future stands for the sheet's whole life: it stays unfinished while the sheet is open,
    // and finishes with true once the entry has been cancelled.
    QFuture<std::optional<bool>> closed = DebtDetailSheet::show(m_host.get(), container(), debt.id);
    auto* sheet = topOverlay<DebtDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    // The sheet opens before its debt has been read. Cancelling is tried only from the "found"
    // state, when there is an entry to act on.
    ASSERT_TRUE(spinUntil([&] { return sheet->state() == QStringLiteral("found"); }));
    ASSERT_TRUE(sheet->canCancel());
    // A loan without payments is no credit without payments.
    const auto shows = [](QWidget* root, const QString& text) {
        const auto labels = root->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(), [&](QLabel* l) { return l->text() == text; });
    };
    EXPECT_TRUE(shows(sheet, lt::noPaymentsOnLoan()));
    EXPECT_FALSE(shows(sheet, lt::noPaymentsOnCredit()));

    sheet->cancelEntry();
    ASSERT_TRUE(answer(false));
    // A wrong write or a wrong close would arrive from the event loop, so it is given 50 ms to
    // show itself before the status and the future are read.
    QTest::qWait(50);
    EXPECT_NE(statusOf(debt.id), DebtStatus::cancelled);
    EXPECT_FALSE(closed.isFinished());

    sheet->cancelEntry();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), std::optional<bool>(true));
    EXPECT_EQ(statusOf(debt.id), DebtStatus::cancelled);
    // The message names the entry's kind: a loan is never called a credit.
    EXPECT_EQ(snackbarText(), lt::loanCancelled());

    const Debt credit = addDebt(ali.id, 300000, QDate(2024, 3, 2), DebtKind::qemdo);
    // The first sheet has closed by now, so both the future and the sheet pointer are taken
    // afresh. Keeping the old future would make the wait below end at once, as it is already
    // finished.
    closed = DebtDetailSheet::show(m_host.get(), container(), credit.id);
    sheet = topOverlay<DebtDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->state() == QStringLiteral("found"); }));
    EXPECT_TRUE(shows(sheet, lt::noPaymentsOnCredit()));
    sheet->cancelEntry();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(snackbarText(), lt::creditCancelled());
}

// Needs no fixture or database: the language is passed in through a local AppL10n, so the result
// does not depend on which language is active. The expected texts are UTF-8 literals, hence
// fromUtf8, without which the Cyrillic ones would not compare.
TEST(LedgerLabels, theSavedAndCancelledMessagesNameTheKind) {
    const struct {
        DebtKind kind;
        L10nKind language;
        const char* saved;
        const char* cancelled;
    } cases[] = {
        {DebtKind::qarz, L10nKind::uz, "Qarz saqlandi", "Qarz bekor qilindi"},
        {DebtKind::qemdo, L10nKind::uz, "Nasiya saqlandi", "Nasiya bekor qilindi"},
        {DebtKind::qarz, L10nKind::en, "Loan saved", "Loan cancelled"},
        {DebtKind::qemdo, L10nKind::en, "Credit saved", "Credit cancelled"},
        {DebtKind::qarz, L10nKind::ru, "Долг сохранён", "Долг отменён"},
    };
    for (const auto& c : cases) {
        const AppL10n l10n(c.language);
        EXPECT_EQ(debtSavedText(c.kind, l10n), QString::fromUtf8(c.saved));
        EXPECT_EQ(debtCancelledText(c.kind, l10n), QString::fromUtf8(c.cancelled));
    }
}

// The debt of 500000 is paid down by 200000, which leaves 300000 owed. Deleting the payment must
// undo that part too, so the last checks look at the debt's remaining amount as well as at the
// payment itself.
TEST_F(LedgerDetailTest, aPaymentIsDeletedFromItsSheetOnlyAfterAYes) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const PaymentResult paid = pay(ali.id, 200000, QDate(2024, 3, 5));
    QFuture<std::optional<bool>> closed = PaymentDetailSheet::show(m_host.get(), container(), paid.payment.id);
    auto* sheet = topOverlay<PaymentDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->loaded(); }));
    // Deleting is named in words, apart from closing: no icon button at all.
    ASSERT_NE(sheet->deleteButton(), nullptr);
    // The label is read through AppButton, so the cast also proves that the button is the app's
    // worded kind.
    auto* remove = qobject_cast<AppButton*>(sheet->deleteButton());
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->label(), lt::deletePayment());
    EXPECT_TRUE(sheet->findChildren<QToolButton*>().isEmpty());

    sheet->deletePayment();
    ASSERT_TRUE(answer(false));
    QTest::qWait(50);
    // After a no the payment must still be found. The same lookup after the yes gives an empty
    // optional, which is how a deleted payment is told from a kept one.
    EXPECT_TRUE(awaitUi(container().read(paymentRepositoryProvider)->findWithAllocations(paid.payment.id)).has_value());

    sheet->deletePayment();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), std::optional<bool>(true));
    EXPECT_FALSE(awaitUi(container().read(paymentRepositoryProvider)->findWithAllocations(paid.payment.id)).has_value());
    // 300000 owed plus the 200000 given back makes 500000 again. The debt is read anew here,
    // because the copy made at the start does not follow the ledger.
    EXPECT_EQ(awaitUi(container().read(debtRepositoryProvider)->findById(debt.id))->remaining, 500000)
        << "the debt owes again what the payment had paid";
    EXPECT_EQ(snackbarText(), lt::paymentDeleted());
}

TEST_F(LedgerDetailTest, archivingAsksFirstAndBringingBackDoesNot) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    auto* view = new CustomerDetailView(container(), ali.id, m_host.get());
    // The page reads its customer after it is built. Toggling the archive before that would act on
    // a page with no customer yet.
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer().has_value(); }));

    view->toggleArchive();
    ASSERT_TRUE(answer(true));
    // The page follows the ledger and the snackbar the write's answer, in
    // either order: both are looked for at once.
    bool told = false;
    ASSERT_TRUE(spinUntil([&] {
        // Once seen, the message stays counted in told, even if the snackbar has gone by the time
        // the page redraws. Without this the two conditions would have to be true in the same
        // turn.
        told = told || snackbarText() == lt::customerArchived();
        return told && view->shownCustomer() && view->shownCustomer()->isArchived;
    })) << snackbarText().toStdString();

    // The same call now goes the other way, because the page shows an archived customer. Nothing
    // answers a question here, so the wait below can end only if the write goes ahead unasked.
    view->toggleArchive();
    EXPECT_EQ(topOverlay<ConfirmDialog>(), nullptr) << "bringing a customer back asks nothing";
    told = false;
    ASSERT_TRUE(spinUntil([&] {
        told = told || snackbarText() == lt::customerUnarchived();
        return told && view->shownCustomer() && !view->shownCustomer()->isArchived;
    })) << snackbarText().toStdString();
}

// A pull that changes the open customer (their name, edited on another
// device) redraws the page's header: it follows the customers, not one read.
TEST_F(LedgerDetailTest, aPulledChangeOfTheOpenCustomerRedrawsTheHeader) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    auto* view = new CustomerDetailView(container(), ali.id, m_host.get());
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer().has_value(); }));
    // The id and shop_id are those of the customer on the page, so the pulled row replaces the
    // stored one. Name and phone both differ from what was stored, which lets the test see the
    // redraw in two fields.
    nlohmann::json pulled = {{"id", ali.id.toStdString()},
                             {"shop_id", ali.shopId.toStdString()},
                             {"full_name", "Ali Valiyev"},
                             {"phone", "+998901112233"},
                             {"created_at", "2024-03-01T08:00:00.000Z"},
                             {"updated_at", "2030-03-02T08:00:00.000Z"},
                             {"version", 7}};
    // The row is written straight through the database, past the customer repository and the page,
    // so the page can learn of it only by following the stored data. The lambda carries its own
    // copy of the JSON. The result of pulledRow is dereferenced, so the payload has to be one it
    // accepts.
    awaitUi(m_db->transaction([pulled](Connection& c) { upsertPulledRow(c, *pulledRow(QStringLiteral("customers"), pulled)); }));
    ASSERT_TRUE(spinUntil([&] {
        return view->shownCustomer() && view->shownCustomer()->fullName == QStringLiteral("Ali Valiyev");
    }));
    EXPECT_EQ(view->shownCustomer()->phone, std::optional<QString>(QStringLiteral("+998901112233")));
}

// Answers the link-code call with the chosen "data" and keeps what was asked.
class LinkCodeService : public HttpTransport {
public:
    std::vector<QUrl> asked;
    // Read at the moment of the call, so a test sets it before triggering the request.
    nlohmann::json answer;
    void send(const HttpCall& call, QObject* owner, Done done) override {
        asked.push_back(call.url);
        HttpAnswer reply;
        reply.status = 200;
        reply.body = QByteArray::fromStdString(nlohmann::json{{"data", answer}}.dump());
        // The answer comes on a later turn of the event loop, as a network reply would, and not
        // from inside send(). The timer is bound to owner, so Qt drops the callback if owner is
        // destroyed first. done and reply are captured by value because the locals are gone by
        // then.
        QTimer::singleShot(0, owner, [done, reply] { done(reply); });
    }
};

class CustomerTelegramLink : public LedgerDetailTest {
protected:
    // Shared between the ApiClient, which sends through it, and the test, which sets the answer
    // and reads the URLs asked for.
    std::shared_ptr<LinkCodeService> m_service = std::make_shared<LinkCodeService>();
    InMemorySecureStorage m_storage;

    std::vector<ProviderOverride> extraOverrides() override {
        m_storage.values.insert(QStringLiteral("access_token"), QStringLiteral("acc"));
        // Whatever reads apiClientProvider from the container gets this client, so the page and
        // the dialog need no change for the test. The base URL serves only to build the request's
        // address: the transport answers by itself and opens no connection.
        return {overrideWith(apiClientProvider, [this](Ref&) {
            return std::make_shared<ApiClient>([] {}, std::make_shared<TokenStore>(&m_storage),
                                               QUrl(QStringLiteral("http://127.0.0.1:1/api/v1")),
                                               ApiClient::Timeouts{}, m_service);
        })};
    }
};

// The customer menu offers the link in its place (after the statement,
// before archiving); the code is asked for that customer only, and the dialog
// is the customer's: "Copy link" where the service gave a deep link, never
// "Open bot". The shop's own link, from Settings, offers "Open bot".
TEST_F(CustomerTelegramLink, theCustomerMenuAsksForTheCustomersCode) {
    AppL10n::setActive(L10nKind::en);
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    auto* view = new CustomerDetailView(container(), ali.id, m_host.get());
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer().has_value(); }));
    QMenu* menu = view->findChild<QToolButton*>(QStringLiteral("customerMenu"))->menu();
    ASSERT_NE(menu, nullptr);
    QStringList values;
    QAction* telegram = nullptr;
    // The data values are gathered in menu order, so comparing the whole list checks the link's
    // position and also that no other entry has been added.
    for (QAction* action : menu->actions()) {
        values << action->data().toString();
        if (action->data() == QStringLiteral("telegram")) telegram = action;
    }
    EXPECT_EQ(values, (QStringList{QStringLiteral("edit"), QStringLiteral("statement"), QStringLiteral("telegram"),
                                   QStringLiteral("archive")}));
    ASSERT_NE(telegram, nullptr);
    EXPECT_EQ(telegram->text(), texts::staff::telegramCustomer());

    // One row is one opening of the dialog: what the service answers, and what the dialog must
    // then offer. copy and open say whether the button exists at all, since the dialog returns
    // null for one it does not have.
    struct Case {
        const char* what;
        bool forCustomer;
        nlohmann::json answer;
        bool copy;
        bool open;
        const char* hint;
        const char* link;  // shown in the dialog; empty: none
    };
    // The link the customer is to be sent is shown; a service with no bot
    // is said to have none, never given a placeholder name.
    const Case cases[] = {
        {"customer, deep link", true,
         {{"code", "K7Q2"}, {"deep_link", "https://t.me/borvik_bot?start=K7Q2"}, {"bot_username", "borvik_bot"}}, true,
         false, "Or message @borvik_bot: /start K7Q2. The code is valid for 15 minutes.",
         "https://t.me/borvik_bot?start=K7Q2"},
        {"customer, no link or bot", true, {{"code", "K7Q3"}, {"deep_link", nullptr}, {"bot_username", nullptr}}, false,
         false, "This shop's service has no Telegram bot configured, so the code cannot be used yet.", ""},
        {"shop, deep link", false,
         {{"code", "S100"}, {"deep_link", "tg://resolve?domain=borvik_bot&start=S100"}, {"bot_username", "borvik_bot"}},
         true, true, "Or message @borvik_bot: /start S100. The code is valid for 15 minutes.",
         "tg://resolve?domain=borvik_bot&start=S100"},
    };
    for (const Case& c : cases) {
        // Emptied for each opening, so a size of exactly 1 below proves that this opening sent one
        // request. Otherwise the second case would count 2.
        m_service->asked.clear();
        m_service->answer = c.answer;
        if (c.forCustomer) telegram->trigger();
        else showTelegramLink(m_host.get(), container());
        ASSERT_TRUE(spinUntil([&] { return topOverlay<TelegramLinkDialog>() != nullptr; })) << c.what;
        ASSERT_EQ(m_service->asked.size(), 1u) << c.what;
        const QUrl asked = m_service->asked[0];
        EXPECT_TRUE(asked.path().endsWith(QLatin1String("/telegram/link-code"))) << c.what;
        // For a customer the query is exactly customer_id and the id, with nothing beside it. For
        // the shop there is no query, and Qt compares an empty string equal to the null QString().
        EXPECT_EQ(asked.query(), c.forCustomer ? QStringLiteral("customer_id=") + ali.id : QString()) << c.what;
        TelegramLinkDialog* dialog = topOverlay<TelegramLinkDialog>();
        EXPECT_EQ(dialog->copyButton() != nullptr, c.copy) << c.what;
        EXPECT_EQ(dialog->openButton() != nullptr, c.open) << c.what;
        EXPECT_EQ(dialog->hint(), QString::fromUtf8(c.hint)) << c.what;
        EXPECT_EQ(dialog->link(), QString::fromUtf8(c.link)) << c.what;
        dialog->closeButton()->click();
        // The closed dialog must be gone before the next case, whose first wait would otherwise be
        // met by this one and check the old answer.
        ASSERT_TRUE(spinUntil([&] { return topOverlay<TelegramLinkDialog>() == nullptr; })) << c.what;
    }
    // The active language is shared by the whole process, so it goes back to Uzbek for tests that
    // compare Uzbek texts.
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
