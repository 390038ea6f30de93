/*
 * Tests the path from a spoken or typed phrase to a prefilled ledger form. Most tests type a
 * phrase into a ListenSheet, press its continue button, wait with spinUntil for the next overlay
 * and check the customer, amount, due date or snackbar that comes of it. VoiceEntryTest runs
 * without a recogniser; ListeningTest derives from it and supplies a FakeSpeech, which must exist
 * before the base set-up runs. The last two tests need no widgets: they feed phrases straight to
 * the parser and check the texts in each of three languages.
 */
#include "features/voice/presentation/voice_entry.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/phone.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/errors_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/voice_texts.h"
#include "platform/speech_recognition.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/screen_widgets.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

namespace vt = texts::voice;

// A recogniser that answers at once and records how it was asked to listen.
class FakeSpeech : public SpeechRecognition {
public:
    // What initialize() answers.
    bool ready = true;
    // What locales() answers; ListeningTest fills it before the sheet can ask.
    QList<SpeechLocale> available;
    // Empty until listen() is called, so a test can wait on has_value() to know that listening has
    // begun.
    std::optional<SpeechListenOptions> heard;
    bool listening = false;

    // Both futures are already finished when returned, so no test has to complete them by hand.
    QFuture<bool> initialize() override { return QtFuture::makeReadyFuture(ready); }
    QFuture<QList<SpeechLocale>> locales() override { return QtFuture::makeReadyFuture(available); }
    void listen(const SpeechListenOptions& options) override {
        heard = options;
        listening = true;
    }
    // Neither stop() nor cancel() emits a signal. A test that needs a result or a status change
    // emits it on the fake itself.
    void stop() override { listening = false; }
    void cancel() override { listening = false; }
    bool isListening() const override { return listening; }
};

// Fixture for the flow without speech input: m_speech stays null here, so the provider hands out a
// null recogniser and the sheet falls back to typing.
class VoiceEntryTest : public LedgerUiFixture {
protected:
    std::shared_ptr<FakeSpeech> m_speech;

    std::vector<ProviderOverride> extraOverrides() override {
        // The lambda reads m_speech when the provider is created, not when the override is listed,
        // so a derived fixture only has to set the field before that moment. The return type is
        // spelled out because the lambda would otherwise deduce a pointer to FakeSpeech.
        return {overrideWith(speechRecognitionProvider, [this](Ref&) -> std::shared_ptr<SpeechRecognition> {
            return m_speech;
        })};
    }
    // An empty string stands for "no snackbar", which lets a test wait until the text is no longer
    // empty.
    QString snackbar() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    // Types the phrase into the listening sheet and continues.
    QFuture<void> say(const QString& phrase) {
        // The sheet has to be up by the time startVoiceEntry returns, because it is looked up on
        // the next line without waiting. What follows the click may take longer: callers drop the
        // returned future and wait for the overlay or snackbar they expect.
        QFuture<void> flow = startVoiceEntry(m_host.get(), container());
        auto* sheet = topOverlay<ListenSheet>();
        EXPECT_NE(sheet, nullptr);
        // EXPECT_NE lets the function go on, so a missing sheet needs this return to avoid a null
        // dereference.
        if (!sheet) return flow;
        sheet->phraseField()->lineEdit()->setText(phrase);
        // Qt ignores click() on a disabled button, so the flow only moves on if the sheet accepted
        // the phrase as typed.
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
    // isVisibleTo() asks whether the widget would show once the sheet does, so the answer doesn't
    // depend on the sheet being on screen yet.
    EXPECT_FALSE(sheet->microphone()->isVisibleTo(sheet));
    // Spaces alone count as no phrase: the button stays off and the preview stays hidden.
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
    // A bare 500 next to a payment word is read as thousands: the preview shows 500 000, not 500.
    EXPECT_TRUE(sheet->preview()->text().contains(QStringLiteral("500 000")));
}

TEST_F(VoiceEntryTest, aTypedPhraseOpensTheDebtFormPrefilled) {
    const Customer alisher = addCustomer(QStringLiteral("Alisher Karimov"));
    // A second customer, so that finding Alisher takes a match on the name and not just the only
    // entry there is.
    addCustomer(QStringLiteral("Tolvek"));
    say(QStringLiteral("Alisherga 50 ming qarz, 2 haftaga"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    DebtFormSheet* form = topOverlay<DebtFormSheet>();
    // The form may open before its customer is filled in, hence a second wait after the one for
    // the sheet.
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->id, alisher.id);
    // Amounts are held in hundredths: "50 ming" is 50 × 1000 × 100 = 5'000'000.
    EXPECT_EQ(form->amountField()->value(), 5'000'000);
    // "2 haftaga" is two weeks, counted from the Clock's today: 2 × 7 = 14 days.
    EXPECT_EQ(form->dueDate(), Clock::today().addDays(14));
    EXPECT_EQ(form->kind(), DebtKind::qarz);
}

// "Zarvon" is the first name of one customer and the beginning of the other's. The flow doesn't
// pick between them: it opens the payment form with the amount kept and the customer left empty,
// and the snackbar says why.
TEST_F(VoiceEntryTest, aNameSeveralCustomersFitOpensTheFormWithoutOne) {
    addCustomer(QStringLiteral("Zarvon Orzanov"));
    addCustomer(QStringLiteral("Zarvonbek"));
    say(QStringLiteral("Zarvon 200 ming to'ladi"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<PaymentFormSheet>() != nullptr; }));
    EXPECT_EQ(snackbar(), vt::severalMatch().arg(QStringLiteral("Zarvon")));
    EXPECT_FALSE(topOverlay<PaymentFormSheet>()->customer().has_value());
    // 200 × 1000 × 100.
    EXPECT_EQ(topOverlay<PaymentFormSheet>()->amountField()->value(), 20'000'000);
}

TEST_F(VoiceEntryTest, anUnknownNameOffersANewCustomerFirst) {
    addCustomer(QStringLiteral("Tolvek"));
    say(QStringLiteral("Sardorga 300 ming qemdo"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    // The ending of "Sardorga" is dropped before the name is offered. "Tolvek" is not close to it,
    // so the new-customer form comes directly, without a choice sheet.
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->nameField()->text(), QStringLiteral("Sardor"));
    // Dismissing without saving doesn't end the flow: the debt form still opens, with no customer
    // but with the kind and amount from the phrase.
    OverlayRoute::of(topOverlay<CustomerFormSheet>())->dismiss();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    EXPECT_EQ(snackbar(), vt::notFound().arg(QStringLiteral("Sardor")));
    EXPECT_FALSE(topOverlay<DebtFormSheet>()->customer().has_value());
    EXPECT_EQ(topOverlay<DebtFormSheet>()->kind(), DebtKind::qemdo);
    EXPECT_EQ(topOverlay<DebtFormSheet>()->amountField()->value(), 30'000'000);
}

// A name a letter off a customer's offers that customer before a new one;
// escaping the new-customer form goes back to that choice, and the amount
// and the due date said are still there when the form opens.
TEST_F(VoiceEntryTest, aNameThatFitsNobodyOffersTheClosestAndEscapeComesBack) {
    const Customer alisher = addCustomer(QStringLiteral("Alisher Karimov"));
    addCustomer(QStringLiteral("Tolvek"));
    say(QStringLiteral("Alishrga 500 ming qarz, 2 oyga"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerChoiceSheet>() != nullptr; }));
    CustomerChoiceSheet* choice = topOverlay<CustomerChoiceSheet>();
    // Two customers exist, but only the one close to "Alishr" is offered.
    ASSERT_EQ(choice->customerButtons().size(), 1);
    EXPECT_EQ(choice->customerButtons().first()->label(), QStringLiteral("Alisher Karimov"));
    // The new-customer button carries the name as it was heard, with the missing letter, not the
    // corrected one.
    EXPECT_EQ(choice->newCustomerButton()->label(), vt::newCustomerNamed().arg(QStringLiteral("Alishr")));

    choice->newCustomerButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->nameField()->text(), QStringLiteral("Alishr"));
    // The key goes to the overlay route that holds the form, since that is what handles closing.
    QTest::keyClick(OverlayRoute::of(topOverlay<CustomerFormSheet>()), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerChoiceSheet>() != nullptr; }));

    // The choice sheet is looked up afresh: the pointer taken before the detour through the
    // customer form may no longer be valid.
    topOverlay<CustomerChoiceSheet>()->customerButtons().first()->click();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    DebtFormSheet* form = topOverlay<DebtFormSheet>();
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->id, alisher.id);
    // 500 × 1000 × 100, said before the detour and still kept after it.
    EXPECT_EQ(form->amountField()->value(), 50'000'000);
    EXPECT_EQ(form->dueDate(), Clock::today().addMonths(2));
    // Only the debt form is left; neither the choice sheet nor the customer form may remain
    // beneath it.
    EXPECT_EQ(overlayCount(), 1);
}

// The customer said in the Russian dative is the customer, not a new one.
TEST_F(VoiceEntryTest, aRussianCaseEndingFindsTheCustomer) {
    const Customer ivan = addCustomer(QString::fromUtf8("Иван Петров"));
    // Her surname starts with the same letters as "Иван", so a loose prefix match on "Ивану" would
    // find two customers and leave the form without one.
    addCustomer(QString::fromUtf8("Мария Иванова"));
    say(QString::fromUtf8("Ивану 300 тысяч через месяц"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    DebtFormSheet* form = topOverlay<DebtFormSheet>();
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->id, ivan.id);
    EXPECT_EQ(form->amountField()->value(), 30'000'000);
    // "через месяц" has no number and means one month. The phrase has no word for debt or payment
    // either, and opens the debt form.
    EXPECT_EQ(form->dueDate(), Clock::today().addMonths(1));
}

// The dashboard rebuilds its buttons on every refresh: the flow started by
// one that is gone still ends in the form.
TEST_F(VoiceEntryTest, theFlowOutlivesTheButtonThatStartedIt) {
    auto* page = new QWidget(m_host.get());
    QWidget* button = makeVoiceEntryButton(container(), false, page);
    qobject_cast<AppButton*>(button)->click();
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    // Deletes the button along with its page while the sheet is still open. The sheet is looked up
    // on the host and must go on working, so nothing in the flow may rely on the button after the
    // click.
    delete page;
    // A phrase with only an amount is enough: with no name there is no customer to look for, and
    // the debt form opens at once.
    sheet->phraseField()->lineEdit()->setText(QStringLiteral("500 ming"));
    sheet->continueButton()->click();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() != nullptr; }));
    EXPECT_EQ(topOverlay<DebtFormSheet>()->amountField()->value(), 50'000'000);
}

// More than the ledger can record is refused in the preview, before a form
// whose save could only say "Enter an amount".
// Before "Continue" the preview says what will open: the kind of entry, the
// customer the name fits (or that one is to be chosen, or a new one), the
// amount and the due date.
TEST_F(VoiceEntryTest, thePreviewShowsTheCustomerTheKindAndTheDueDate) {
    addCustomer(QStringLiteral("Sardor Aliyev"));
    addCustomer(QString::fromUtf8("Иван Петров"));
    addCustomer(QStringLiteral("Zarvon Orzanov"));
    addCustomer(QStringLiteral("Zarvonbek"));
    const QString sum = texts::shared::currencySuffix();
    // Built with the active locale, as the preview's text is compared letter by letter.
    const QString tomorrow = vt::dueOn().arg(AppDate::day(Clock::today().addDays(1), activeLocaleTag()));
    // One case for each way a name can turn out: a single match shows the customer's full name,
    // several matches ask to pick one, and none announces a new customer. Payments list no kind.
    // The amounts are in hundredths: "ming yarim" is one and a half thousand, 1.5 × 1000 × 100 =
    // 150'000, and "двенадцать тысяч" is 12 × 1000 × 100 = 1'200'000.
    const struct {
        const char* phrase;
        QStringList parts;
    } cases[] = {
        {"Sardorga ming yarim so'm nasiya, ertaga to'laydi",
         {vt::intentDebt(), texts::ledger::kindCredit(), QStringLiteral("Sardor Aliyev"),
          Money::formatWithSuffix(150'000, sum), tomorrow}},
        {"От Ивана получил двенадцать тысяч",
         {vt::intentPayment(), QString::fromUtf8("Иван Петров"), Money::formatWithSuffix(1'200'000, sum)}},
        {"Zarvon 200 ming to'ladi",
         {vt::intentPayment(), vt::pickCustomer().arg(QStringLiteral("Zarvon")),
          Money::formatWithSuffix(20'000'000, sum)}},
        // In Uzbek a cash loan is called a debt: the word once.
        {"Bahodirga 100 ming qarz",
         QStringList{vt::intentDebt()} +
             (texts::ledger::kindLoan() == vt::intentDebt() ? QStringList{} : QStringList{texts::ledger::kindLoan()}) +
             QStringList{vt::newCustomerNamed().arg(QStringLiteral("Bahodir")),
                         Money::formatWithSuffix(10'000'000, sum)}},
    };
    ListenSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    for (const auto& c : cases) {
        sheet->phraseField()->lineEdit()->setText(QString::fromUtf8(c.phrase));
        // The whole line is compared, so a missing, extra or misplaced part fails, not just a
        // wrong one.
        const QString expected = QStringLiteral("✦ ") + c.parts.join(QStringLiteral(" · "));
        // The same sheet serves all cases, so the wait also gives the preview time to replace the
        // text of the previous phrase.
        EXPECT_TRUE(spinUntil([&] { return sheet->preview()->text() == expected; }))
            << c.phrase << "\n  shown: " << sheet->preview()->text().toStdString()
            << "\n  meant: " << expected.toStdString();
    }
}

// Sixteen digits are over the limit and ten are within it. The refusal must also be undone: after
// a smaller amount is typed into the same sheet, the message goes and the button works again.
TEST_F(VoiceEntryTest, anAmountTooLargeIsRefusedInThePreview) {
    ListenSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->phraseField()->lineEdit()->setText(QStringLiteral("Zarvon 1234567890123456"));
    EXPECT_TRUE(sheet->preview()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->preview()->text().contains(texts::errors::amountTooLarge()));
    EXPECT_FALSE(sheet->continueButton()->isEnabled());
    sheet->phraseField()->lineEdit()->setText(QStringLiteral("Zarvon 1234567890"));
    EXPECT_FALSE(sheet->preview()->text().contains(texts::errors::amountTooLarge()));
    EXPECT_TRUE(sheet->continueButton()->isEnabled());
}

TEST_F(VoiceEntryTest, aForeignPhoneKeepsItsCountryCode) {
    say(QStringLiteral("Yangi mijoz Ivan Petrov +7 912 000 00 00"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->nameField()->text(), QStringLiteral("Ivan Petrov"));
    // Normalising removes the spacing, so the check is about the digits and the country code, not
    // about how the field groups them.
    EXPECT_EQ(normalizePhone(topOverlay<CustomerFormSheet>()->phoneField()->text()), QStringLiteral("+79120000000"));
}

// Without a recogniser the action is typing a phrase, and says so.
TEST_F(VoiceEntryTest, withoutARecogniserTheActionIsNamedTyping) {
    // The second argument picks the form of the button: false gives an AppButton with a label,
    // true a QToolButton that has only its tooltip to say what it does. A wrong type makes
    // qobject_cast return null, which the assertion catches.
    auto* labelled = qobject_cast<AppButton*>(makeVoiceEntryButton(container(), false, m_host.get()));
    ASSERT_NE(labelled, nullptr);
    EXPECT_EQ(labelled->label(), vt::typePhrase());
    auto* compact = qobject_cast<QToolButton*>(makeVoiceEntryButton(container(), true, m_host.get()));
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->toolTip(), vt::typePhrase());
    ListenSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    const QList<QLabel*> labels = sheet->findChildren<QLabel*>();
    // Searches all labels inside the sheet, so the check holds wherever the wording is placed; the
    // voice wording must not appear in any of them.
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [](QLabel* l) { return l->text() == vt::typePhrase(); }));
    EXPECT_FALSE(std::any_of(labels.cbegin(), labels.cend(), [](QLabel* l) { return l->text() == vt::byVoice(); }));
}

TEST_F(VoiceEntryTest, aNewCustomerSavedOnTheWayGetsThePaymentForm) {
    say(QStringLiteral("Sardor 40 ming to'ladi"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    // The name taken from the phrase is enough to save; nothing else is filled in. The saved
    // customer is then carried into the payment form together with the amount, 40 × 1000 × 100.
    topOverlay<CustomerFormSheet>()->save();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<PaymentFormSheet>() != nullptr; }));
    PaymentFormSheet* form = topOverlay<PaymentFormSheet>();
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    EXPECT_EQ(form->customer()->fullName, QStringLiteral("Sardor"));
    EXPECT_EQ(form->amountField()->value(), 4'000'000);
}

TEST_F(VoiceEntryTest, aPhraseWithoutMeaningSaysSo) {
    // A length of time alone, with no name, amount or action. The sheet lets it through, and it is
    // only refused after "Continue", with a snackbar and no form.
    say(QStringLiteral("2 hafta"));
    ASSERT_TRUE(spinUntil([&] { return !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), vt::notUnderstood());
    EXPECT_EQ(overlayCount(), 0);
}

TEST_F(VoiceEntryTest, aNewCustomerPhraseOpensTheCustomerForm) {
    say(QStringLiteral("Yangi mijoz Zarvon Orzanov, telefon 90 123 45 67"));
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }));
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->nameField()->text(), QStringLiteral("Zarvon Orzanov"));
    // A number said without a country code gets +998, unlike one that brings its own code. The
    // name ends at the comma, so "telefon" doesn't become part of it.
    EXPECT_EQ(topOverlay<CustomerFormSheet>()->phoneField()->text(), QStringLiteral("+998 90 123 45 67"));
}

// The same fixture with a recogniser present, which offers three languages with Uzbek last.
class ListeningTest : public VoiceEntryTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp: if the provider were read while the field is still
        // null, the tests would run without a recogniser.
        m_speech = std::make_shared<FakeSpeech>();
        m_speech->available = {{QStringLiteral("en-US"), {}}, {QStringLiteral("ru-RU"), {}}, {QStringLiteral("uz-UZ"), {}}};
        VoiceEntryTest::SetUp();
    }
};

TEST_F(ListeningTest, listensInUzbekWithTheCustomersAsHints) {
    // Five more than the 200 names the sheet passes on as hints, so the cap shows.
    for (int i = 0; i < 205; ++i) addCustomer(QStringLiteral("Mijoz %1").arg(i));
    // The hints come from the loaded names, so the sheet is opened only once all 205 have arrived.
    ASSERT_TRUE(spinUntil([&] {
        const auto& names = container().read(customerNamesProvider)->state().value();
        return names && names->size() == 205;
    }));
    ListenSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<ListenSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return m_speech->heard.has_value(); }));
    // Uzbek is chosen although it is the last of the available locales, so the choice is not
    // simply the first one.
    EXPECT_EQ(m_speech->heard->localeId, QStringLiteral("uz-UZ"));
    EXPECT_EQ(m_speech->heard->contextualPhrases.size(), 200);
    EXPECT_EQ(sheet->statusLine()->text(), vt::listening());
    // The test plays the recogniser's part here. The signal reaches the sheet directly, so the
    // phrase field can be checked on the next line without waiting.
    Q_EMIT m_speech->resultArrived(QStringLiteral("Tolvek ikki yuz ming"), false);
    EXPECT_EQ(sheet->phraseField()->text(), QStringLiteral("Tolvek ikki yuz ming"));
    // This status ends listening: the sheet goes back to inviting a tap, though nobody pressed the
    // microphone.
    Q_EMIT m_speech->statusChanged(QStringLiteral("done"));
    EXPECT_FALSE(sheet->isListening());
    EXPECT_EQ(sheet->statusLine()->text(), vt::tapToSpeak());
}

TEST_F(ListeningTest, withARecogniserTheActionIsByVoice) {
    auto* labelled = qobject_cast<AppButton*>(makeVoiceEntryButton(container(), false, m_host.get()));
    ASSERT_NE(labelled, nullptr);
    EXPECT_EQ(labelled->label(), vt::byVoice());
    auto* compact = qobject_cast<QToolButton*>(makeVoiceEntryButton(container(), true, m_host.get()));
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->toolTip(), vt::byVoice());
}

// The sheet's examples are what the parser reads, in every language the
// sheet is shown in: one Uzbek and one Russian phrase, each a name and an
// amount, never a phrase that turns into a customer named after its words.
TEST(VoiceExamples, everyExampleInEveryLanguageReadsAsANameAndAnAmount) {
    // Two alternatives, straight quotes and guillemets, each with its own capture group; the group
    // that took no part in a match comes back empty, which is how the loop below tells them apart.
    static const QRegularExpression quoted(QString::fromUtf8("\"([^\"]+)\"|«([^»]+)»"));
    // "ё" is listed separately because it lies outside the range from "а" to "я" in Unicode.
    static const QRegularExpression cyrillic(QString::fromUtf8("[а-яё]"), QRegularExpression::CaseInsensitiveOption);
    for (const L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        // Reads the text for the given language directly, so the active language is left alone.
        const QString hint = vt::examples.in(kind);
        QStringList phrases;
        for (auto it = quoted.globalMatch(hint); it.hasNext();) {
            const auto m = it.next();
            phrases.append(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
        }
        // Has to stop the test on failure, since both entries are indexed right after.
        ASSERT_EQ(phrases.size(), 2) << hint.toStdString();
        // The two answers must differ, which means exactly one phrase is in Cyrillic, in either
        // order.
        EXPECT_NE(phrases[0].contains(cyrillic), phrases[1].contains(cyrillic))
            << "one Uzbek and one Russian example: " << hint.toStdString();
        for (const QString& phrase : phrases) {
            const auto command = parseVoiceCommand(phrase);
            ASSERT_TRUE(command.has_value()) << phrase.toStdString();
            EXPECT_NE(command->intent, VoiceIntent::customer) << phrase.toStdString();
            EXPECT_TRUE(command->amount.has_value()) << phrase.toStdString();
            ASSERT_TRUE(command->name.has_value()) << phrase.toStdString();
            // The names in the examples are single words, so a space means the parser took other
            // words of the phrase into the name.
            EXPECT_FALSE(command->name->contains(QLatin1Char(' '))) << phrase.toStdString();
        }
    }
}

// The preview line never says one word twice ("Qarz · Qarz"), in any language.
TEST(VoicePreview, saysEachWordOnceInEveryLanguage) {
    // The active language is shared by the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const L10nKind before = AppL10n::of().kind();
    for (const L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        AppL10n::setActive(kind);
        for (const char* phrase :
             {"Bahodirga 100 ming qarz", "Bahodirga 100 ming nasiya", "Bahodir 100 ming to'ladi"}) {
            const auto command = parseVoiceCommand(QString::fromUtf8(phrase));
            ASSERT_TRUE(command.has_value()) << phrase;
            // Split by the same separator the preview joins with, so each part is compared as a
            // whole and not word by word.
            const QStringList parts = understoodText(*command, {}).split(QStringLiteral(" · "));
            QStringList seen;
            for (const QString& part : parts) {
                // Ignores case, so "qarz" after "Qarz" counts as a repeat too. The risk is real
                // where a language has one word for both the debt and its kind.
                EXPECT_FALSE(seen.contains(part, Qt::CaseInsensitive))
                    << phrase << " in " << int(kind) << ": " << parts.join(QStringLiteral(" · ")).toStdString();
                seen.append(part);
            }
        }
    }
    AppL10n::setActive(before);
}

}  // namespace
