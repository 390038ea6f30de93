#include "features/voice/voice_command.h"

#include <gtest/gtest.h>

#include <optional>

using namespace borvik;

namespace {

struct ParseCase {
    const char* phrase;
    VoiceIntent intent;
    std::optional<QString> name;
    std::optional<qint64> amount;  // tiyin
    std::optional<int> dueInDays;
    std::optional<int> dueInMonths;
    DebtKind kind = DebtKind::qarz;
    std::optional<QString> phone = std::nullopt;
};

QString u8(const char* text) { return QString::fromUtf8(text); }

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.phrase; }

class VoiceParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VoiceParseTable, readsWhatThePhraseAsks) {
    const ParseCase& c = GetParam();
    const auto command = parseVoiceCommand(u8(c.phrase));
    ASSERT_TRUE(command.has_value()) << c.phrase;
    EXPECT_EQ(command->intent, c.intent);
    EXPECT_EQ(command->name, c.name);
    EXPECT_EQ(command->amount, c.amount);
    EXPECT_EQ(command->dueInDays, c.dueInDays);
    EXPECT_EQ(command->dueInMonths, c.dueInMonths);
    EXPECT_EQ(command->kind, c.kind);
    EXPECT_EQ(command->phone, c.phone);
}

using I = VoiceIntent;
const auto none = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Uzbek, VoiceParseTable,
    ::testing::Values(
        ParseCase{"Zarvonga besh yuz ming qarz berdim, muddati bir oy", I::debt, u8("zarvon"), 50'000'000, none, 1},
        ParseCase{"Tolvek ikki yuz ming to'ladi", I::payment, u8("tolvek"), 20'000'000, none, none},
        // The bare number: below 10 000 without a multiplier means thousands.
        ParseCase{"Tolvek 500 to'ladi", I::payment, u8("tolvek"), 50'000'000, none, none},
        ParseCase{"15000", I::debt, none, 1'500'000, none, none},
        ParseCase{"9999", I::debt, none, 999'900'000, none, none},
        ParseCase{"10000", I::debt, none, 1'000'000, none, none},
        ParseCase{"5 ming 3 oy", I::debt, none, 500'000, none, 3},
        ParseCase{"Zarvon 2 hafta", I::debt, u8("zarvon"), none, 14, none},
        ParseCase{"Zarvon yarim oy 100 ming", I::debt, u8("zarvon"), 10'000'000, none, 1},
        ParseCase{"Zarvon qemdo 300 ming ertaga", I::debt, u8("zarvon"), 30'000'000, 1, none, DebtKind::qemdo},
        ParseCase{"Alisherga 50 ming qarz, 2 haftaga", I::debt, u8("alisher"), 5'000'000, 14, none},
        ParseCase{"bir ikki uch", I::debt, none, 600'000, none, none},
        ParseCase{"Zarvon bir yarim million", I::debt, u8("zarvon"), 150'000'000, none, none},
        ParseCase{"Zarvon ikki yuz ellik ming", I::debt, u8("zarvon"), 25'000'000, none, none},
        ParseCase{"Zarvon 1,5 mln", I::debt, u8("zarvon"), 150'000'000, none, none},
        ParseCase{"Zarvon 500 000", I::debt, u8("zarvon"), 50'000'000, none, none},
        ParseCase{"Zarvon molga 20 ming", I::debt, u8("zarvon"), 2'000'000, none, none, DebtKind::qemdo},
        ParseCase{"Zarvon tovar 20 ming 10 kun", I::debt, u8("zarvon"), 2'000'000, 10, none, DebtKind::qemdo},
        // "berdi" alone is a payment; "berdim" anywhere makes it a debt.
        ParseCase{"Zarvon berdi", I::payment, u8("zarvon"), none, none, none},
        ParseCase{"Zarvonga berdim", I::debt, u8("zarvon"), none, none, none},
        ParseCase{"Zarvon berdi, men berdim", I::debt, u8("zarvon"), none, none, none},
        // Only the first suffix is cut, and short words keep theirs.
        ParseCase{"Olga 5 ming", I::debt, u8("olga"), 500'000, none, none},
        ParseCase{"Tolvekdan 5 ming qaytardi", I::payment, u8("tolvek"), 500'000, none, none},
        ParseCase{"Yangi mijoz Zarvon Orzanov, telefon 90 123 45 67", I::customer, u8("zarvon orzanov"), none, none,
                  none, DebtKind::qarz, u8("901234567")},
        ParseCase{"Yangi mijoz Zarvon, telefon 90 12", I::customer, u8("zarvon"), none, none, none},
        // Only the first period word counts; a later one is an ordinary token.
        ParseCase{"Zarvonning 5 ming 2 hafta 3 kun", I::debt, u8("zarvon"), 500'000, 14, none},
        ParseCase{"Zarvon 20 k", I::debt, u8("zarvon"), 2'000'000, none, none}));

INSTANTIATE_TEST_SUITE_P(
    Russian, VoiceParseTable,
    ::testing::Values(
        ParseCase{"Зарвону пятьсот тысяч в долг, срок месяц", I::debt, u8("зарвону"), 50'000'000, none, 1},
        ParseCase{"Толвек заплатил двести тысяч", I::payment, u8("толвек"), 20'000'000, none, none},
        ParseCase{"Толвек вернул", I::payment, u8("толвек"), none, none, none},
        ParseCase{"Зарвону товар три тысячи на две недели", I::debt, u8("зарвону"), 300'000, 14, none,
                  DebtKind::qemdo},
        ParseCase{"Зарвону два миллиона три месяца", I::debt, u8("зарвону"), 200'000'000, none, 3},
        ParseCase{"Зарвону половина миллиона", I::debt, u8("зарвону"), 50'000'000, none, none},
        ParseCase{"Зарвону сто двадцать пять", I::debt, u8("зарвону"), 12'500'000, none, none},
        ParseCase{"Оплата Зарвон 40 тыс", I::payment, u8("зарвон"), 4'000'000, none, none},
        ParseCase{"Добавить клиента Зарвон телефон 901234567", I::customer, u8("зарвон"), none, none, none,
                  DebtKind::qarz, u8("901234567")},
        ParseCase{"Новый клиент Зарвон Орзанов", I::customer, u8("зарвон орзанов"), none, none, none},
        ParseCase{"Добавь клиента Зарвон", I::customer, u8("зарвон"), none, none, none}));

TEST(VoiceParse, givesNothingWithoutAmountOrName) {
    for (const char* phrase : {"", "   ", "2 hafta", "ertaga", "qarz berdim", "!!!", "yangi mijoz"}) {
        EXPECT_EQ(parseVoiceCommand(u8(phrase)), std::nullopt) << phrase;
    }
}

// Numbers from a microphone or a keyboard are bounded: what would overflow
// gives no value, never a wrapped one.
TEST(VoiceParse, leavesOverflowingNumbersEmpty) {
    const QString digits(400, QLatin1Char('9'));
    const auto huge = parseVoiceCommand(QStringLiteral("Zarvon ") + digits);
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->amount, std::nullopt);
    EXPECT_EQ(huge->name, QStringLiteral("zarvon"));

    const auto manyMilliards = parseVoiceCommand(QStringLiteral("Zarvon 99999999999 milliard milliard"));
    ASSERT_TRUE(manyMilliards);
    EXPECT_EQ(manyMilliards->amount, std::nullopt);

    const auto days = parseVoiceCommand(QStringLiteral("Zarvon 5 ming 99999999999999 kun"));
    ASSERT_TRUE(days);
    EXPECT_EQ(days->dueInDays, std::nullopt);
    EXPECT_EQ(days->amount, 500'000);

    const auto months = parseVoiceCommand(QStringLiteral("Zarvon 5 ming ") + digits + QStringLiteral(" oy"));
    ASSERT_TRUE(months);
    EXPECT_EQ(months->dueInMonths, std::nullopt);
}

TEST(VoiceNumbers, addWordsAndLiterals) {
    const struct {
        const char* tokens;
        std::optional<double> value;
    } cases[] = {
        {"besh yuz ming", 500'000},     {"bir yarim million", 1'500'000}, {"ikki yuz ellik ming", 250'000},
        {"пятьсот тысяч", 500'000},     {"yarim", 0.5},                   {"1,5 mln", 1'500'000},
        {"ming", 1'000},                {"половина", 0.5},                {"yuz", 100},
        {"yarim ming", 500},            {"2.5", 2.5},                     {"kitob", std::nullopt},
        {"", std::nullopt},             {"девятьсот девяносто девять", 999},
    };
    for (const auto& c : cases) {
        const QString text = u8(c.tokens);
        const QStringList tokens = text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
        EXPECT_EQ(parseNumberWords(tokens), c.value) << c.tokens;
    }
}

TEST(VoiceNormalise, keepsLettersDigitsAndDecimalSeparators) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"To'ladi", "toladi"},
        {"G‘ulom O’g‘li", "gulom ogli"},
        {"500 000 000 so'm", "500000000 som"},
        {"90 123 45 67", "90123 45 67"},
        {"1,5 mln, keyin.", "1,5 mln keyin"},
        {"Ёлка — 2.5!", "ёлка 2.5"},
        {"  a\t\tb  ", "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(normaliseSpeech(u8(c.in)), u8(c.out)) << c.in;
}

TEST(VoiceCommandValues, displayNameAndDueDates) {
    VoiceCommand command;
    command.name = QStringLiteral("zarvon  orzanov");
    EXPECT_EQ(command.displayName(), QStringLiteral("Zarvon Orzanov"));

    const QDateTime lastOfJanuary(QDate(2024, 1, 31), QTime(15, 0));
    command.dueInMonths = 1;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2024, 2, 29));
    command.dueInMonths = 12;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2025, 1, 31));
    // The picker ends on 31 December of the current year + 5.
    command.dueInMonths = 71;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2029, 12, 31));
    command.dueInMonths = 72;
    EXPECT_EQ(command.dueDate(lastOfJanuary), std::nullopt);
    command.dueInMonths.reset();
    command.dueInDays = 14;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2024, 2, 14));
    command.dueInDays.reset();
    EXPECT_EQ(command.dueDate(lastOfJanuary), std::nullopt);
}

TEST(VoiceMatch, picksOneCustomerOrNone) {
    const QHash<QString, QString> two = {{"a", "Zarvon Orzanov"}, {"b", "Zarvonbek"}};
    EXPECT_EQ(matchCustomer(QStringLiteral("Zarvon"), two), std::nullopt);  // both start with it
    const QHash<QString, QString> exact = {{"a", "Zarvon"}, {"b", "Zarvon Orzanov"}};
    EXPECT_EQ(matchCustomer(QStringLiteral("zarvon"), exact), QStringLiteral("a"));
    const QHash<QString, QString> one = {{"a", "Zarvon Orzanov"}, {"b", "Tolvek"}};
    EXPECT_EQ(matchCustomer(QStringLiteral("orzanov"), one), QStringLiteral("a"));
    EXPECT_EQ(matchCustomer(QStringLiteral("zanov"), one), QStringLiteral("a"));  // contains, last test
    EXPECT_EQ(matchCustomer(QStringLiteral("Tol'vek"), one), QStringLiteral("b"));
    EXPECT_EQ(matchCustomer(QStringLiteral("Ali"), one), std::nullopt);
    EXPECT_EQ(matchCustomer(QStringLiteral("  "), one), std::nullopt);
    const QHash<QString, QString> russian = {{"r", u8("Зарвон Орзанов")}};
    EXPECT_EQ(matchCustomer(u8("зарвон"), russian), QStringLiteral("r"));
}

}  // namespace
