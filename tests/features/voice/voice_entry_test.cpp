#include "core/utils/clock.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/voice/presentation/voice_entry.h"
#include "l10n/texts/voice_texts.h"
#include "platform/speech_recognition.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/money_field.h"

#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

namespace vt = texts::voice;

// A recogniser that answers at once and records how it was asked to listen.
class FakeSpeech : public SpeechRecognition {
public:
    bool ready = true;
    QList<SpeechLocale> available;
    std::optional<SpeechListenOptions> heard;
    bool listening = false;

    QFuture<bool> initialize() override { return QtFuture::makeReadyFuture(ready); }
    QFuture<QList<SpeechLocale>> locales() override { return QtFuture::makeReadyFuture(available); }
    void listen(const SpeechListenOptions& options) override {
        heard = options;
        listening = true;
    }
    void stop() override { listening = false; }
    void cancel() override { listening = false; }
    bool isListening() const override { return listening; }
};

class VoiceEntryTest : public LedgerUiFixture {
protected:
    std::shared_ptr<FakeSpeech> m_speech;

    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWith(speechRecognitionProvider, [this](Ref&) -> std::shared_ptr<SpeechRecognition> {
            return m_speech;
        })};
    }
    QString snackbar() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    // Types the phrase into the listening sheet and continues.
    QFuture<void> say(const QString& phrase) {
        QFuture<void> flow = startVoiceEntry(m_host.get(), container());
        auto* sheet = topOverlay<ListenSheet>();
        EXPECT_NE(sheet, nullptr);
        if (!sheet) return flow;
        sheet->phraseField()->lineEdit()->setText(phrase);
        sheet->continueButton()->click();
        return flow;
    }
};

TEST_F(VoiceEntryTest, withoutARecogniserTheSheetTakesATypedPhrase) {
    ListenSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->availability(), ListenSheet::Availability::unavailable);
    EXPECT_EQ(sheet->statusLine()->text(), vt::unavailable());
    EXPECT_FALSE(sheet->microphone()->isVisibleTo(sheet));
    sheet->phraseField()->lineEdit()->setText(QStringLiteral("   "));
    EXPECT_FALSE(sheet->continueButton()->isEnabled());
    // The sheet's later layout passes resize the button: it stays off.
    ASSERT_TRUE(spinUntil([&] { return sheet->continueButton()->isVisible(); }));
    sheet->continueButton()->resize(sheet->continueButton()->width() + 20, sheet->continueButton()->height());
    EXPECT_FALSE(sheet->continueButton()->isEnabled());
    EXPECT_FALSE(sheet->preview()->isVisibleTo(sheet));
    sheet->phraseField()->lineEdit()->setText(QStringLiteral("Tolvek 500 to'ladi"));
    EXPECT_TRUE(sheet->continueButton()->isEnabled());
    EXPECT_TRUE(sheet->preview()->text().contains(vt::intentPayment()));
    EXPECT_TRUE(sheet->preview()->text().contains(QStringLiteral("500 000")));
}

TEST_F(VoiceEntryTest, aTypedPhraseOpensTheDebtFormPrefilled) {
    const Customer alisher = addCustomer(QStringLiteral("Alisher Karimov"));
    addCustomer(QStringLiteral("Tolvek"));
    say(QStringLiteral("Alisherga 50 ming qarz, 2 haftaga"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    DebtFormSheet* form = topOverlay<DebtFormSheet>();
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->id, alisher.id);
    EXPECT_EQ(form->amountField()->value(), 5'000'000);
    EXPECT_EQ(form->dueDate(), Clock::today().addDays(14));
    EXPECT_EQ(form->kind(), DebtKind::qarz);
}

TEST_F(VoiceEntryTest, aNameSeveralCustomersFitOpensTheFormWithoutOne) {
    addCustomer(QStringLiteral("Zarvon Orzanov"));
    addCustomer(QStringLiteral("Zarvonbek"));
    say(QStringLiteral("Zarvon 200 ming to'ladi"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<PaymentFormSheet>() != nullptr; }));
    EXPECT_EQ(snackbar(), vt::severalMatch().arg(QStringLiteral("Zarvon")));
    EXPECT_FALSE(topOverlay<PaymentFormSheet>()->customer().has_value());
    EXPECT_EQ(topOverlay<PaymentFormSheet>()->amountField()->value(), 20'000'000);
}

TEST_F(VoiceEntryTest, anUnknownNameOffersANewCustomerFirst) {
    addCustomer(QStringLiteral("Tolvek"));
    say(QStringLiteral("Sardorga 300 ming qemdo"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->nameField()->text(), QStringLiteral("Sardor"));
    OverlayRoute::of(topOverlay<CustomerFormSheet>())->dismiss();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    EXPECT_EQ(snackbar(), vt::notFound().arg(QStringLiteral("Sardor")));
    EXPECT_FALSE(topOverlay<DebtFormSheet>()->customer().has_value());
    EXPECT_EQ(topOverlay<DebtFormSheet>()->kind(), DebtKind::qemdo);
}

TEST_F(VoiceEntryTest, aNewCustomerSavedOnTheWayGetsThePaymentForm) {
    say(QStringLiteral("Sardor 40 ming to'ladi"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    topOverlay<CustomerFormSheet>()->save();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<PaymentFormSheet>() != nullptr; }));
    PaymentFormSheet* form = topOverlay<PaymentFormSheet>();
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->fullName, QStringLiteral("Sardor"));
    EXPECT_EQ(form->amountField()->value(), 4'000'000);
}

TEST_F(VoiceEntryTest, aPhraseWithoutMeaningSaysSo) {
    say(QStringLiteral("2 hafta"));
    ASSERT_TRUE(spinUntil([&] { return !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), vt::notUnderstood());
    EXPECT_EQ(overlayCount(), 0);
}

TEST_F(VoiceEntryTest, aNewCustomerPhraseOpensTheCustomerForm) {
    say(QStringLiteral("Yangi mijoz Zarvon Orzanov, telefon 90 123 45 67"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->nameField()->text(), QStringLiteral("Zarvon Orzanov"));
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->phoneField()->text(), QStringLiteral("+998 90 123 45 67"));
}

class ListeningTest : public VoiceEntryTest {
protected:
    void SetUp() override {
        m_speech = std::make_shared<FakeSpeech>();
        m_speech->available = {{QStringLiteral("en-US"), {}}, {QStringLiteral("ru-RU"), {}}, {QStringLiteral("uz-UZ"), {}}};
        VoiceEntryTest::SetUp();
    }
};

TEST_F(ListeningTest, listensInUzbekWithTheCustomersAsHints) {
    for (int i = 0; i < 205; ++i) addCustomer(QStringLiteral("Mijoz %1").arg(i));
    ASSERT_TRUE(spinUntil([&] {
        const auto& names = container().read(customerNamesProvider)->state().value();
        return names && names->size() == 205;
    }));
    ListenSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return m_speech->heard.has_value(); }));
    EXPECT_EQ(m_speech->heard->localeId, QStringLiteral("uz-UZ"));
    EXPECT_EQ(m_speech->heard->contextualPhrases.size(), 200);
    EXPECT_EQ(sheet->statusLine()->text(), vt::listening());
    Q_EMIT m_speech->resultArrived(QStringLiteral("Tolvek ikki yuz ming"), false);
    EXPECT_EQ(sheet->phraseField()->text(), QStringLiteral("Tolvek ikki yuz ming"));
    Q_EMIT m_speech->statusChanged(QStringLiteral("done"));
    EXPECT_FALSE(sheet->isListening());
    EXPECT_EQ(sheet->statusLine()->text(), vt::tapToSpeak());
}

}  // namespace
