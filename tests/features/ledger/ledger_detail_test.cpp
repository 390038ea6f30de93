#include "data/sync/sync_payloads.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/ledger/presentation/payment_detail_sheet.h"
#include "l10n/texts/ledger_texts.h"
#include "ledger_ui_support.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::awaitUi;
using testing::spinUntil;

namespace lt = texts::ledger;

// The writes of the detail sheets and the customer view: each asks first
// where it should, goes to the ledger only on a yes, and says what it did.
class LedgerDetailTest : public LedgerUiFixture {
protected:
    // Answers the question on top; false when there is none.
    bool answer(bool yes) {
        if (!spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; })) return false;
        ConfirmDialog* dialog = topOverlay<ConfirmDialog>();
        (yes ? dialog->confirmButton() : dialog->cancelButton())->click();
        return true;
    }
    QString snackbarText() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    DebtStatus statusOf(const QString& debtId) {
        return awaitUi(container().read(debtRepositoryProvider)->findById(debtId))->status;
    }
};

TEST_F(LedgerDetailTest, aDebtIsCancelledFromItsSheetOnlyAfterAYes) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    QFuture<std::optional<bool>> closed = DebtDetailSheet::show(m_host.get(), container(), debt.id);
    auto* sheet = topOverlay<DebtDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->state() == QStringLiteral("found"); }));
    ASSERT_TRUE(sheet->canCancel());

    sheet->cancelEntry();
    ASSERT_TRUE(answer(false));
    QTest::qWait(50);
    EXPECT_NE(statusOf(debt.id), DebtStatus::cancelled);
    EXPECT_FALSE(closed.isFinished());

    sheet->cancelEntry();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), std::optional<bool>(true));
    EXPECT_EQ(statusOf(debt.id), DebtStatus::cancelled);
    EXPECT_EQ(snackbarText(), lt::creditCancelled());
}

TEST_F(LedgerDetailTest, aPaymentIsDeletedFromItsSheetOnlyAfterAYes) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 500000, QDate(2024, 3, 1));
    const PaymentResult paid = pay(ali.id, 200000, QDate(2024, 3, 5));
    QFuture<std::optional<bool>> closed = PaymentDetailSheet::show(m_host.get(), container(), paid.payment.id);
    auto* sheet = topOverlay<PaymentDetailSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->loaded(); }));

    sheet->deletePayment();
    ASSERT_TRUE(answer(false));
    QTest::qWait(50);
    EXPECT_TRUE(awaitUi(container().read(paymentRepositoryProvider)->findWithAllocations(paid.payment.id)).has_value());

    sheet->deletePayment();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(closed.result(), std::optional<bool>(true));
    EXPECT_FALSE(awaitUi(container().read(paymentRepositoryProvider)->findWithAllocations(paid.payment.id)).has_value());
    EXPECT_EQ(awaitUi(container().read(debtRepositoryProvider)->findById(debt.id))->remaining, 500000)
        << "the debt owes again what the payment had paid";
    EXPECT_EQ(snackbarText(), lt::paymentDeleted());
}

TEST_F(LedgerDetailTest, archivingAsksFirstAndBringingBackDoesNot) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    auto* view = new CustomerDetailView(container(), ali.id, m_host.get());
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer().has_value(); }));

    view->toggleArchive();
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer() && view->shownCustomer()->isArchived; }));
    EXPECT_EQ(snackbarText(), lt::customerArchived());

    view->toggleArchive();
    EXPECT_EQ(topOverlay<ConfirmDialog>(), nullptr) << "bringing a customer back asks nothing";
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer() && !view->shownCustomer()->isArchived; }));
    EXPECT_EQ(snackbarText(), lt::customerUnarchived());
}

// A pull that changes the open customer (their name, edited on another
// device) redraws the page's header: it follows the customers, not one read.
TEST_F(LedgerDetailTest, aPulledChangeOfTheOpenCustomerRedrawsTheHeader) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    auto* view = new CustomerDetailView(container(), ali.id, m_host.get());
    ASSERT_TRUE(spinUntil([&] { return view->shownCustomer().has_value(); }));
    nlohmann::json pulled = {{"id", ali.id.toStdString()},
                             {"shop_id", ali.shopId.toStdString()},
                             {"full_name", "Ali Valiyev"},
                             {"phone", "+998901112233"},
                             {"created_at", "2024-03-01T08:00:00.000Z"},
                             {"updated_at", "2030-03-02T08:00:00.000Z"},
                             {"version", 7}};
    awaitUi(m_db->transaction([pulled](Connection& c) { upsertPulledRow(c, *pulledRow(QStringLiteral("customers"), pulled)); }));
    ASSERT_TRUE(spinUntil([&] {
        return view->shownCustomer() && view->shownCustomer()->fullName == QStringLiteral("Ali Valiyev");
    }));
    EXPECT_EQ(view->shownCustomer()->phone, std::optional<QString>(QStringLiteral("+998901112233")));
}

}  // namespace
}  // namespace borvik
