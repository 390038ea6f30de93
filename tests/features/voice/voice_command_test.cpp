/*
 * Pins down how a phrase in Uzbek or Russian becomes a debt, payment or new-customer command, and
 * how the name in it is then tied to a known customer. Tables of phrases feed one parameterised
 * test that compares the parsed command field by field, while separate tests cover limits, number
 * words, normalised text and month ends. The parser hands on a lower-case name, often still in its
 * Russian case, and matchCustomer, closestCustomers and newCustomerName work from there. Due
 * periods stay relative inside the command and become calendar dates when dueDate is given the
 * current moment. The tests share no mutable state, so their order does not matter.
 */
#include "features/voice/voice_command.h"

#include <gtest/gtest.h>

#include <optional>

using namespace borvik;

namespace {

// One phrase and the command it must give. An empty optional is itself an expectation: the parser
// has to leave that field empty, so none never means "not checked". Rows are filled by position,
// and the two due columns have the same type, so swapping days and months compiles and merely
// tests the wrong thing. The last two fields have defaults, and a row that leaves them out still
// asserts those defaults.
struct ParseCase {
    // Points at a string literal, which lives as long as the program, so the copies of the row
    // that GoogleTest keeps stay valid.
    const char* phrase;
    // Debt is what a phrase falls back to when no word tells otherwise: the bare "15000" is
    // expected as a debt, while words of paying or of adding a customer change the intent.
    VoiceIntent intent;
    // The name as the parser leaves it, not as a customer list would spell it: lower case, without
    // apostrophes, an Uzbek case suffix cut and a Russian one kept. It is empty when just a sum
    // was said.
    std::optional<QString> name;
    // A hundred times the so'm that were said: "ikki yuz ming" is 2 * 100 * 1000 = 200 000 so'm,
    // so its row expects 20'000'000.
    std::optional<qint64> amount;  // tiyin
    // Weeks are turned into days, so "2 hafta" is 14, and "ertaga" (tomorrow) is 1.
    std::optional<int> dueInDays;
    // Kept apart from days because months differ in length; dueDate settles the day later. "Yarim
    // oy", half a month, is expected as one whole month.
    std::optional<int> dueInMonths;
    // Independent of the intent: a word for goods gives qemdo even on a payment, as in "Зафар
    // оплатил товар 90 тысяч". Since it stands before phone, a row that expects a phone has to
    // write the kind out too.
    DebtKind kind = DebtKind::qarz;
    // Filled in for new customers alone. For a debt or a payment the default asserts that a number
    // said in passing was dropped, and a number too short to be a phone, such as "90 12", gives
    // none even for a new customer.
    std::optional<QString> phone = std::nullopt;
};

// Decodes the UTF-8 literals of the tables, Cyrillic and curly apostrophes included. The
// parentheses matter: u8("x") calls this function and gives a QString, while u8"x" would be the
// language's own literal prefix.
QString u8(const char* text) { return QString::fromUtf8(text); }

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as ParseCase. Without it a failing row would be shown as raw bytes instead of its phrase.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.phrase; }

// Holds nothing itself; it exists so that the Uzbek, Russian and phone tables can all run through
// the same test body.
class VoiceParseTable : public ::testing::TestWithParam<ParseCase> {};

// Checks the seven fields that a row describes. The end-of-month mark and the too-large mark of a
// command are not compared here; tests further down look at those.
TEST_P(VoiceParseTable, readsWhatThePhraseAsks) {
    const ParseCase& c = GetParam();
    const auto command = parseVoiceCommand(u8(c.phrase));
    // Has to be an ASSERT: the lines below dereference the optional, which must not happen when
    // the parser found nothing. They are EXPECTs, so one run shows every field of the row that
    // differs.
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
// Converts to an empty optional of whichever type the column has, so one short word serves names,
// amounts, days, months and phones alike.
const auto none = std::nullopt;

// The first row, traced: "Zarvonga" loses its suffix, besh yuz ming is 5 * 100 * 1000 = 500 000
// so'm or 50'000'000 tiyin, and bir oy is one month. The bare-number rule shows at its edge: 9999
// is taken as 9 999 000 so'm, 10000 as it stands. "Bir ikki uch" adds up to 6 and then becomes 6
// 000 so'm. "Xurshidaga" loses ga but keeps the da before it. Rows are numbered by position in the
// test names, so adding one in the middle renames those after it.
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
        // A name that only ends like a case keeps its ending.
        ParseCase{"Farida 100 ming to'ladi", I::payment, u8("farida"), 10'000'000, none, none},
        ParseCase{"Sardorda 200 ming qarz bor", I::debt, u8("sardor"), 20'000'000, none, none},
        ParseCase{"Ulug'bekka 50 ming qarz", I::debt, u8("ulugbek"), 5'000'000, none, none},
        ParseCase{"Malikaga 70 ming nasiya", I::debt, u8("malika"), 7'000'000, none, none, DebtKind::qemdo},
        ParseCase{"Tolvekdan 5 ming qaytardi", I::payment, u8("tolvek"), 500'000, none, none},
        ParseCase{"Yangi mijoz Zarvon Orzanov, telefon 90 123 45 67", I::customer, u8("zarvon orzanov"), none, none,
                  none, DebtKind::qarz, u8("901234567")},
        ParseCase{"Yangi mijoz Zarvon, telefon 90 12", I::customer, u8("zarvon"), none, none, none},
        // Only the first period word counts; a later one is an ordinary token.
        ParseCase{"Zarvonning 5 ming 2 hafta 3 kun", I::debt, u8("zarvon"), 500'000, 14, none},
        ParseCase{"Zarvon 20 k", I::debt, u8("zarvon"), 2'000'000, none, none},
        // A half after a multiplier is half of it.
        ParseCase{"Malika ming yarim so'm to'ladi", I::payment, u8("malika"), 150'000, none, none},
        ParseCase{"bir million yarim", I::debt, none, 150'000'000, none, none},
        ParseCase{"Shahlo 2 yarim million qarz", I::debt, u8("shahlo"), 250'000'000, none, none},
        ParseCase{"Nilufar ikki ming yarim to'ladi", I::payment, u8("nilufar"), 250'000, none, none},
        // The count of a period never reaches back into the amount's digits.
        ParseCase{"Alisherga 500 000, 2 oyga", I::debt, u8("alisher"), 50'000'000, none, 2},
        ParseCase{"Alisherga 500 000 2 oyga", I::debt, u8("alisher"), 50'000'000, none, 2},
        ParseCase{"Mansurga 1 500 000 so'm, 1 oyga", I::debt, u8("mansur"), 150'000'000, none, 1},
        // Digits grouped by points, commas or spaces, and glued to their multiplier.
        ParseCase{"Alisherga 1.500.000 qarz", I::debt, u8("alisher"), 150'000'000, none, none},
        ParseCase{"Alisherga 1,500,000 qarz", I::debt, u8("alisher"), 150'000'000, none, none},
        ParseCase{"Sevara 250.000 to'lov", I::payment, u8("sevara"), 25'000'000, none, none},
        ParseCase{"Akmalga 3 000 000 so'm qarz, muddati 2 hafta", I::debt, u8("akmal"), 300'000'000, 14, none},
        ParseCase{"Ibrohim 12 000 so'm qarz 1 hafta", I::debt, u8("ibrohim"), 1'200'000, 7, none},
        ParseCase{"Jasur 500k to'ladi", I::payment, u8("jasur"), 50'000'000, none, none},
        ParseCase{"Kamola 150ming qarz", I::debt, u8("kamola"), 15'000'000, none, none},
        ParseCase{"Rustam 2,5 mln qarz oldi", I::debt, u8("rustam"), 250'000'000, none, none},
        ParseCase{"Komil 1,2 mln to'ladi", I::payment, u8("komil"), 120'000'000, none, none},
        ParseCase{"Baxtiyorga 2 mln 1 oyga", I::debt, u8("baxtiyor"), 200'000'000, none, 1},
        ParseCase{"Ravshanga 10 mln qarz, 6 oyga", I::debt, u8("ravshan"), 1'000'000'000, none, 6},
        ParseCase{"Bobur 3 ming to'ladi", I::payment, u8("bobur"), 300'000, none, none},
        ParseCase{"O'tkirga yigirma besh ming qarz", I::debt, u8("otkir"), 2'500'000, none, none},
        ParseCase{"Zuhra bir yuz ellik ming to'ladi", I::payment, u8("zuhra"), 15'000'000, none, none},
        ParseCase{"Asalga 20 ming", I::debt, u8("asal"), 2'000'000, none, none},
        // Intent by whole words: the words of paying, never a part of a name.
        ParseCase{"Tolvek 200 ming to'lov qildi", I::payment, u8("tolvek"), 20'000'000, none, none},
        ParseCase{"Berdimurod 200 ming berdi", I::payment, u8("berdimurod"), 20'000'000, none, none},
        ParseCase{"To'lanboy 300 ming qarz", I::debt, u8("tolanboy"), 30'000'000, none, none},
        ParseCase{"Bekzod 100 ming berdi", I::payment, u8("bekzod"), 10'000'000, none, none},
        ParseCase{"Bekzodga 100 ming berdim", I::debt, u8("bekzod"), 10'000'000, none, none},
        ParseCase{"Anvarga 300 ming qarz berdim, 10 kunga", I::debt, u8("anvar"), 30'000'000, 10, none},
        ParseCase{"Nodira 750 ming to'ladi", I::payment, u8("nodira"), 75'000'000, none, none},
        ParseCase{"Shaxzoddan 1 mln oldim", I::payment, u8("shaxzod"), 100'000'000, none, none},
        ParseCase{"Gulnora 45 000 so'm to'ladi", I::payment, u8("gulnora"), 4'500'000, none, none},
        ParseCase{"Lola qarzini to'ladi 400 ming", I::payment, u8("lola"), 40'000'000, none, none},
        ParseCase{"Otabek 2 mln qaytarib berdi", I::payment, u8("otabek"), 200'000'000, none, none},
        ParseCase{"Nigora 35 ming uzdi", I::payment, u8("nigora"), 3'500'000, none, none},
        ParseCase{"Muhabbat 60 ming qaytardi", I::payment, u8("muhabbat"), 6'000'000, none, none},
        ParseCase{"Doniyor 80 ming qaytaryapti", I::payment, u8("doniyor"), 8'000'000, none, none},
        ParseCase{"Toshpo'lat 250 ming oldi", I::debt, u8("toshpolat"), 25'000'000, none, none},
        // Goods taken on credit: nasiya, mahsulot, tovar, mol.
        ParseCase{"Dilnozaga 350 ming nasiya", I::debt, u8("dilnoza"), 35'000'000, none, none, DebtKind::qemdo},
        ParseCase{"Sardor nasiyaga 1 200 000 oldi, 3 oyga", I::debt, u8("sardor"), 120'000'000, none, 3,
                  DebtKind::qemdo},
        ParseCase{"Feruza 1,5mln nasiya 2 oy", I::debt, u8("feruza"), 150'000'000, none, 2, DebtKind::qemdo},
        ParseCase{"Eldor 5 mln nasiyaga, 10 oyga", I::debt, u8("eldor"), 500'000'000, none, 10, DebtKind::qemdo},
        ParseCase{"Dilshodga 400 ming mahsulot, 20 kunga", I::debt, u8("dilshod"), 40'000'000, 20, none,
                  DebtKind::qemdo},
        ParseCase{"Xurshidaga mol 80 ming, ertaga", I::debt, u8("xurshida"), 8'000'000, 1, none, DebtKind::qemdo},
        ParseCase{"Oyjamol 200 ming qarz", I::debt, u8("oyjamol"), 20'000'000, none, none},
        // A phone written with its own country code keeps it.
        ParseCase{"Yangi mijoz Ivan Petrov +7 912 000 00 00", I::customer, u8("ivan petrov"), none, none, none,
                  DebtKind::qarz, u8("+79120000000")},
        ParseCase{"Yangi mijoz Laylo Karimova, telefon +998 93 555 12 34", I::customer, u8("laylo karimova"), none,
                  none, none, DebtKind::qarz, u8("998935551234")},
        // Paying still to come keeps the debt; its day is the due date.
        ParseCase{"Sardorga ming yarim so'm nasiya, ertaga to'laydi", I::debt, u8("sardor"), 150'000, 1, none,
                  DebtKind::qemdo},
        ParseCase{"Sardor qarziga 2.5 mln yozib qo'y, ertaga qaytaradi", I::debt, u8("sardor"), 250'000'000, 1, none},
        ParseCase{"Yozing, Anvarga 200 ming qarz, bir haftada qaytaradi", I::debt, u8("anvar"), 20'000'000, 7, none},
        ParseCase{"Yozib qo'y: Shohruhga 40 ming", I::debt, u8("shohruh"), 4'000'000, none, none},
        // A weekday gives no due date (no period word says its day) and is no name.
        ParseCase{"Jasurga 300 ming qarz, juma kuni beradi", I::debt, u8("jasur"), 30'000'000, none, none},
        ParseCase{"Juma kuni Nodirga 60 ming nasiya", I::debt, u8("nodir"), 6'000'000, none, none, DebtKind::qemdo}));

// Unlike the Uzbek rows, names here keep their endings, since a Russian ending can't be cut
// without knowing the customer. Parts of a sum add up: "2 млн 400 тысяч" is 2 000 000 + 400 000
// so'm, or 240'000'000 tiyin. "Сто двадцать пять" has no multiplier, so 125 is read as 125 000
// so'm, the same rule as for digits. The letter "к" counts as a thousand after "800" but not after
// "300 тыс", where it leads to a weekday. "Вернёт" and "заплатит" speak of the future and leave
// the phrase a debt.
INSTANTIATE_TEST_SUITE_P(
    Russian, VoiceParseTable,
    ::testing::Values(
        ParseCase{"Зарвону пятьсот тысяч в долг, срок месяц", I::debt, u8("зарвону"), 50'000'000, none, 1},
        // The verb of giving on credit ends the name; the name keeps its case
        // for the customer match to read.
        ParseCase{"Бахтиёру отпустил товар в долг на 2 млн 400 тысяч", I::debt, u8("бахтиёру"), 240'000'000, none,
                  none, DebtKind::qemdo},
        ParseCase{"Елене Соколовой двести пятьдесят тысяч в долг", I::debt, u8("елене соколовой"), 25'000'000, none,
                  none},
        ParseCase{"Ну вот Игорю продал товар на 300 тысяч", I::debt, u8("игорю"), 30'000'000, none, none,
                  DebtKind::qemdo},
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
        ParseCase{"Добавь клиента Зарвон", I::customer, u8("зарвон"), none, none, none},
        // "полтора", "с половиной", the teens and the spoken thousands.
        ParseCase{"полтора миллиона", I::debt, none, 150'000'000, none, none},
        ParseCase{"Ивану полтора миллиона", I::debt, u8("ивану"), 150'000'000, none, none},
        ParseCase{"Сардору два с половиной миллиона", I::debt, u8("сардору"), 250'000'000, none, none},
        ParseCase{"Шерзоду миллион с половиной", I::debt, u8("шерзоду"), 150'000'000, none, none},
        ParseCase{"Иван заплатил пятнадцать тысяч", I::payment, u8("иван"), 1'500'000, none, none},
        ParseCase{"Наталья заплатила двенадцать тысяч", I::payment, u8("наталья"), 1'200'000, none, none},
        ParseCase{"Бахтиёр вернул девятнадцать тысяч", I::payment, u8("бахтиёр"), 1'900'000, none, none},
        ParseCase{"Рамилю семнадцать тысяч", I::debt, u8("рамилю"), 1'700'000, none, none},
        ParseCase{"Тимуру одиннадцать тысяч", I::debt, u8("тимуру"), 1'100'000, none, none},
        ParseCase{"Лоле двести пятьдесят тысяч в долг", I::debt, u8("лоле"), 25'000'000, none, none},
        ParseCase{"Хуршиду четыреста пятьдесят тысяч на месяц", I::debt, u8("хуршиду"), 45'000'000, none, 1},
        ParseCase{"Шахноза вернула тысячу", I::payment, u8("шахноза"), 100'000, none, none},
        ParseCase{"Карине 13 тыщ", I::debt, u8("карине"), 1'300'000, none, none},
        ParseCase{"Азизу 40 тыщ", I::debt, u8("азизу"), 4'000'000, none, none},
        ParseCase{"Марина вернула 50 тыс.", I::payment, u8("марина"), 5'000'000, none, none},
        ParseCase{"Вике 15к", I::debt, u8("вике"), 1'500'000, none, none},
        ParseCase{"Рустаму 800 к на две недели", I::debt, u8("рустаму"), 80'000'000, 14, none},
        ParseCase{"Азамат отдал 2 ляма", I::payment, u8("азамат"), 200'000'000, none, none},
        // A preposition "к" is no thousand.
        ParseCase{"Азизе 300 тыс к пятнице", I::debt, u8("азизе"), 30'000'000, none, none},
        // Digits as people group them.
        ParseCase{"Максиму 1.200.000 на 10 дней", I::debt, u8("максиму"), 120'000'000, 10, none},
        ParseCase{"Руслан вернул 1 500 000 сум", I::payment, u8("руслан"), 150'000'000, none, none},
        ParseCase{"Эркин заплатил 45 000 сум", I::payment, u8("эркин"), 4'500'000, none, none},
        ParseCase{"Тимур оплатил 1,5 млн", I::payment, u8("тимур"), 150'000'000, none, none},
        ParseCase{"Дилшоду 300 тыс в долг на 3 месяца", I::debt, u8("дилшоду"), 30'000'000, none, 3},
        ParseCase{"Ивану 300 тысяч через месяц", I::debt, u8("ивану"), 30'000'000, none, 1},
        // The verbs and nouns of paying, whole words.
        ParseCase{"Иван отдал 200 тысяч", I::payment, u8("иван"), 20'000'000, none, none},
        ParseCase{"Алишер погасил долг 500 000", I::payment, u8("алишер"), 50'000'000, none, none},
        ParseCase{"Гуля внесла 70 тысяч", I::payment, u8("гуля"), 7'000'000, none, none},
        ParseCase{"Фарход принёс 250 тыс", I::payment, u8("фарход"), 25'000'000, none, none},
        ParseCase{"Умида погасила 120 тысяч", I::payment, u8("умида"), 12'000'000, none, none},
        ParseCase{"Ольга оплата 30 тысяч", I::payment, u8("ольга"), 3'000'000, none, none},
        // Goods on credit: "в рассрочку", "под запись", "товар".
        ParseCase{"Сергею 2 миллиона в рассрочку", I::debt, u8("сергею"), 200'000'000, none, none, DebtKind::qemdo},
        ParseCase{"Олегу 150 тысяч под запись", I::debt, u8("олегу"), 15'000'000, none, none, DebtKind::qemdo},
        ParseCase{"Нодиру четыреста тысяч под запись, через неделю", I::debt, u8("нодиру"), 40'000'000, 7, none,
                  DebtKind::qemdo},
        ParseCase{"Ильдару 2000000 в рассрочку на 6 месяцев", I::debt, u8("ильдару"), 200'000'000, none, 6,
                  DebtKind::qemdo},
        ParseCase{"Камиле товар на 600 тысяч на месяц", I::debt, u8("камиле"), 60'000'000, none, 1, DebtKind::qemdo},
        ParseCase{"Зафар оплатил товар 90 тысяч", I::payment, u8("зафар"), 9'000'000, none, none, DebtKind::qemdo},
        // Phones: a foreign one keeps its code, a local one is nine digits.
        ParseCase{"Новый клиент Игорь Смирнов +7 912 000 00 00", I::customer, u8("игорь смирнов"), none, none, none,
                  DebtKind::qarz, u8("+79120000000")},
        ParseCase{"Добавить клиента Бобур телефон 93 555 12 34", I::customer, u8("бобур"), none, none, none,
                  DebtKind::qarz, u8("935551234")},
        // Money received from somebody is a payment from them.
        ParseCase{"От Ивана получил двенадцать тысяч", I::payment, u8("ивана"), 1'200'000, none, none},
        ParseCase{"Получила от Марины 40 тысяч", I::payment, u8("марины"), 4'000'000, none, none},
        // The words that tell the program to write are no names.
        ParseCase{"Запиши долг Петрову 1,5 млн", I::debt, u8("петрову"), 150'000'000, none, none},
        ParseCase{"Записать Сергею 300 тысяч в долг, вернёт через неделю", I::debt, u8("сергею"), 30'000'000, 7,
                  none},
        ParseCase{"Запиши Азизу товар на 700 тысяч, заплатит через месяц", I::debt, u8("азизу"), 70'000'000, none, 1,
                  DebtKind::qemdo},
        ParseCase{"Оксане 50 тысяч до пятницы", I::debt, u8("оксане"), 5'000'000, none, none}));

// A phone number said beside a debt or a payment is never its amount, nor
// part of the name, nor a due period's count; only a new customer keeps it.
INSTANTIATE_TEST_SUITE_P(
    Phones, VoiceParseTable,
    ::testing::Values(
        ParseCase{"O'ktamga 90 ming qarz, telefoni 93 555 12 34", I::debt, u8("oktam"), 9'000'000, none, none},
        ParseCase{"Zafar долг вернул 250 ming, tel 97 111 22 33", I::payment, u8("zafar"), 25'000'000, none, none},
        ParseCase{"O'ktamga 90 ming qarz, telefoni +998 93 555 12 34", I::debt, u8("oktam"), 9'000'000, none, none},
        ParseCase{"O'ktamga 90 ming qarz +998935551234", I::debt, u8("oktam"), 9'000'000, none, none},
        ParseCase{"O'ktamga 90 ming qarz, 998 93 555 12 34", I::debt, u8("oktam"), 9'000'000, none, none},
        // Before the amount, and with the amount's digits just after it.
        ParseCase{"O'ktam telefoni 93 555 12 34, 90 ming qarz", I::debt, u8("oktam"), 9'000'000, none, none},
        ParseCase{"Telefon 93 555 12 34 O'ktamga 90 ming qarz", I::debt, u8("oktam"), 9'000'000, none, none},
        ParseCase{"O'ktamga 93 555 12 34 90 ming qarz", I::debt, u8("oktam"), 9'000'000, none, none},
        ParseCase{"Zafar tel 97 111 22 33 250 000 to'ladi", I::payment, u8("zafar"), 25'000'000, none, none},
        // The other ways a phone is written: dashes, brackets, 2-7, after "тел.".
        ParseCase{"Zafar 97-111-22-33 250 ming to'ladi", I::payment, u8("zafar"), 25'000'000, none, none},
        ParseCase{"Zafar (97) 111 22 33, 250 ming to'ladi", I::payment, u8("zafar"), 25'000'000, none, none},
        ParseCase{"Zafar 97 1112233 to'ladi 250 ming", I::payment, u8("zafar"), 25'000'000, none, none},
        ParseCase{"Зафару 300 тысяч в долг, тел. 971112233", I::debt, u8("зафару"), 30'000'000, none, none},
        ParseCase{"Зафару 300 тысяч в долг, телефон +998 97 111 22 33", I::debt, u8("зафару"), 30'000'000, none, none},
        ParseCase{"Зафару 300 тысяч в долг, тел +7 912 000 00 00", I::debt, u8("зафару"), 30'000'000, none, none},
        // Never a period's count either.
        ParseCase{"Zafarga 250 ming qarz 2 oyga, tel 97 111 22 33", I::debt, u8("zafar"), 25'000'000, none, 2},
        // A phone alone with a name is a name without an amount.
        ParseCase{"Zafar telefoni 97 111 22 33", I::debt, u8("zafar"), none, none, none},
        // A new customer takes the phone, and no other digit of the phrase.
        ParseCase{"Yangi mijoz Zafar, tel 97 111 22 33", I::customer, u8("zafar"), none, none, none, DebtKind::qarz,
                  u8("971112233")},
        ParseCase{"Yangi mijoz Zafar 97-111-22-33, 2 uy", I::customer, u8("zafar uy"), none, none, none, DebtKind::qarz,
                  u8("971112233")},
        ParseCase{"Новый клиент Зафар, телефон +998 97 111 22 33", I::customer, u8("зафар"), none, none, none,
                  DebtKind::qarz, u8("998971112233")},
        // Amounts grouped by three, or run together, stay amounts.
        ParseCase{"Zafarga 12 500 000 qarz", I::debt, u8("zafar"), 1'250'000'000, none, none},
        ParseCase{"Zafarga 25 000 000, 12 oyga", I::debt, u8("zafar"), 2'500'000'000, none, 12},
        ParseCase{"Zafarga 935551234 qarz", I::debt, u8("zafar"), 93'555'123'400, none, none},
        ParseCase{"Zafar 90 ming to'ladi, 12 kun", I::payment, u8("zafar"), 9'000'000, 12, none},
        ParseCase{"Telman 90 ming qarz", I::debt, u8("telman"), 9'000'000, none, none}));

// A command needs at least a name or an amount; otherwise the caller gets no command rather than
// an empty one. The phrases cover blank input, bare punctuation, a due period by itself, and words
// that set just an intent, such as "qarz berdim" or "yangi mijoz", which must not be mistaken for
// names.
TEST(VoiceParse, givesNothingWithoutAmountOrName) {
    for (const char* phrase : {"", "   ", "2 hafta", "ertaga", "qarz berdim", "!!!", "yangi mijoz"}) {
        EXPECT_EQ(parseVoiceCommand(u8(phrase)), std::nullopt) << phrase;
    }
}

// Numbers from a microphone or a keyboard are bounded: what would overflow
// gives no value, never a wrapped one.
TEST(VoiceParse, leavesOverflowingNumbersEmpty) {
    // Four hundred nines exceed not only qint64 but also the largest double, about 1.8 * 10^308,
    // so neither an integer nor a floating-point reading can hold them.
    const QString digits(400, QLatin1Char('9'));
    const auto huge = parseVoiceCommand(QStringLiteral("Zarvon ") + digits);
    ASSERT_TRUE(huge);
    // Losing the amount must not lose the command: the name was heard well and stays usable.
    EXPECT_EQ(huge->amount, std::nullopt);
    EXPECT_EQ(huge->name, QStringLiteral("zarvon"));

    // Here the digits fit by themselves and the multiplier is what overflows. Even one milliard
    // brings the number to about 10^20, while qint64 ends near 9.2 * 10^18, so a check on the
    // digits alone would not be enough.
    const auto manyMilliards = parseVoiceCommand(QStringLiteral("Zarvon 99999999999 milliard milliard"));
    ASSERT_TRUE(manyMilliards);
    EXPECT_EQ(manyMilliards->amount, std::nullopt);

    // The count of days is about 10^14, far past a 32-bit int. It must come out empty, not cut
    // down to some plausible number of days, and its digits must not spill into the amount, which
    // stays 5 000 so'm.
    const auto days = parseVoiceCommand(QStringLiteral("Zarvon 5 ming 99999999999999 kun"));
    ASSERT_TRUE(days);
    EXPECT_EQ(days->dueInDays, std::nullopt);
    EXPECT_EQ(days->amount, 500'000);

    // The same bound for months, this time with a count that no built-in number type can hold.
    const auto months = parseVoiceCommand(QStringLiteral("Zarvon 5 ming ") + digits + QStringLiteral(" oy"));
    ASSERT_TRUE(months);
    EXPECT_EQ(months->dueInMonths, std::nullopt);
}

// What the ledger cannot record is said to be too large, not dropped quietly
// nor passed on to a form whose save would refuse it.
TEST(VoiceParse, marksAnAmountPastTheLedgersLimit) {
    // About 1.2 * 10^15 so'm is 1.2 * 10^17 tiyin, which qint64 could still hold. What stops it is
    // the ledger's own limit, so the command carries a mark that lets the caller tell "too large"
    // from "no amount said".
    const auto sixteen = parseVoiceCommand(QStringLiteral("Zarvon 1234567890123456"));
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->amount, std::nullopt);
    EXPECT_TRUE(sixteen->amountTooLarge);
    // With no name and no usable amount this would look like a phrase that says nothing, yet a
    // command must come back, or the mark would have nowhere to go. At about 10^17 so'm the sum in
    // tiyin would also pass the end of qint64.
    const auto alone = parseVoiceCommand(QStringLiteral("99 999 999 999 999 999"));
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->amountTooLarge);
    // The largest amount the ledger keeps, ten trillion so'm, still fits.
    const auto largest = parseVoiceCommand(QStringLiteral("Zarvon 10 000 000 000 000"));
    ASSERT_TRUE(largest);
    // 10^13 so'm times 100 is 10^15 tiyin. The limit itself is accepted, so a comparison that
    // refuses equality would fail here.
    EXPECT_EQ(largest->amount, 1'000'000'000'000'000);
    EXPECT_FALSE(largest->amountTooLarge);
}

// Tests the number reader alone, in plain units: neither tiyin nor the thousands rule for bare
// numbers applies, so "yuz" is just 100. "Ikki yuz ellik ming" is (2 * 100 + 50) * 1000 = 250 000.
// A half after a multiplier adds half of that multiplier: "ikki ming yarim" is 2 000 + 500. A
// separator followed by exactly three digits groups thousands, so "1.500" is 1 500, but before a
// multiplier it is a decimal point, so "1.250 mln" is 1 250 000. In "1.500.000,50" the separator
// that differs starts the fraction.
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
        {"ming yarim", 1'500},          {"bir million yarim", 1'500'000}, {"ikki ming yarim", 2'500},
        {"полтора миллиона", 1'500'000}, {"полторы тысячи", 1'500},      {"пятнадцать тысяч", 15'000},
        {"миллион половиной", 1'500'000}, {"два половиной миллиона", 2'500'000},
        {"1.500.000", 1'500'000},       {"1,500,000", 1'500'000},         {"1.500.000,50", 1'500'000.5},
        {"1,500,000.50", 1'500'000.5},  {"1.500", 1'500},                 {"1.250 mln", 1'250'000},
        {"1,5", 1.5},                   {"12,75", 12.75},                 {"тыщ", 1'000},
    };
    for (const auto& c : cases) {
        const QString text = u8(c.tokens);
        // Splitting an empty QString gives a list with one empty string in it, not an empty list.
        // The check makes the empty row really test a call with no tokens.
        const QStringList tokens = text.isEmpty() ? QStringList() : text.split(QLatin1Char(' '));
        // Comparing doubles exactly works because the expected values are whole numbers or end in
        // .5 or .75, which binary holds without rounding. A new row with a value such as 0.1 might
        // need a tolerance.
        EXPECT_EQ(parseNumberWords(tokens), c.value) << c.tokens;
    }
}

// Shows the text as the later steps may meet it. Apostrophes of three shapes vanish without
// splitting the word, and a comma or point survives between digits but not at the end of a word.
// Spaces close up before a group of exactly three digits, which joins "500 000 000" but also turns
// the phone "90 123 45 67" into "90123 45 67". Code that looks for phones in normalised text
// therefore can't count on the spacing that was spoken.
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

// One command is changed step by step, and the current moment is passed in, so the results don't
// depend on the day the test runs. The doubled space in the name must collapse to one when it is
// shown.
TEST(VoiceCommandValues, displayNameAndDueDates) {
    VoiceCommand command;
    command.name = QStringLiteral("zarvon  orzanov");
    EXPECT_EQ(command.displayName(), QStringLiteral("Zarvon Orzanov"));

    // The 31st makes month arithmetic visible: one month on, February 2024 has no such day, so the
    // date falls back to the 29th.
    const QDateTime lastOfJanuary(QDate(2024, 1, 31), QTime(15, 0));
    command.dueInMonths = 1;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2024, 2, 29));
    // Months are added in one go from the starting date. Going step by step would stick at 29
    // after February, while twelve months at once land on the 31st again.
    command.dueInMonths = 12;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2025, 1, 31));
    // The picker ends on 31 December of the current year + 5.
    command.dueInMonths = 71;
    // From January 2024, 60 months lead to January 2029 and 11 more to December, so 71 hits the
    // last allowed day exactly.
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2029, 12, 31));
    // One month further is 31 January 2030, past the end of the picker. The result is no date at
    // all, not the last allowed one, so a due date nobody asked for can't slip in.
    command.dueInMonths = 72;
    EXPECT_EQ(command.dueDate(lastOfJanuary), std::nullopt);
    // The months are cleared first, so the date can come from the days alone: 31 January plus 14
    // days is 14 February.
    command.dueInMonths.reset();
    command.dueInDays = 14;
    EXPECT_EQ(command.dueDate(lastOfJanuary), QDate(2024, 2, 14));
    // With no period left there is no due date; nothing is made up in its place.
    command.dueInDays.reset();
    EXPECT_EQ(command.dueDate(lastOfJanuary), std::nullopt);
}

// The map goes from customer id to name, and the answer is an id. A match counts only when it is
// the single best one. QHash has no fixed order, so taking the first of several hits could pick a
// different customer from one run to the next.
TEST(VoiceMatch, picksOneCustomerOrNone) {
    const QHash<QString, QString> two = {{"a", "Zarvon Orzanov"}, {"b", "Zarvonbek"}};
    EXPECT_EQ(matchCustomer(QStringLiteral("Zarvon"), two), std::nullopt);  // both start with it
    const QHash<QString, QString> exact = {{"a", "Zarvon"}, {"b", "Zarvon Orzanov"}};
    // A name equal to the whole query beats one that merely starts with it; otherwise the customer
    // "Zarvon" could never be reached while "Zarvon Orzanov" exists. Letter case makes no
    // difference.
    EXPECT_EQ(matchCustomer(QStringLiteral("zarvon"), exact), QStringLiteral("a"));
    const QHash<QString, QString> one = {{"a", "Zarvon Orzanov"}, {"b", "Tolvek"}};
    EXPECT_EQ(matchCustomer(QStringLiteral("orzanov"), one), QStringLiteral("a"));
    EXPECT_EQ(matchCustomer(QStringLiteral("zanov"), one), QStringLiteral("a"));  // contains, last test
    // An apostrophe heard in the middle of a name is ignored, just as it is in a phrase.
    EXPECT_EQ(matchCustomer(QStringLiteral("Tol'vek"), one), QStringLiteral("b"));
    EXPECT_EQ(matchCustomer(QStringLiteral("Ali"), one), std::nullopt);
    // An empty text is the beginning of every name, so a query of nothing but spaces has to be
    // answered with no customer.
    EXPECT_EQ(matchCustomer(QStringLiteral("  "), one), std::nullopt);
    const QHash<QString, QString> russian = {{"r", u8("Зарвон Орзанов")}};
    EXPECT_EQ(matchCustomer(u8("зарвон"), russian), QStringLiteral("r"));
}

// A Russian name said in a case finds the customer without its ending; a
// name said as it is written still wins over a shorter one.
TEST(VoiceMatch, readsRussianCaseEndings) {
    // Малика and Малик are here together on purpose. "Малика" is one customer's name as written
    // and also the other's name in a case, so the written form must win. "Малику" without its
    // ending is "малик", a whole word of "Малик Бобоев" but just the beginning of "Малика", so it
    // has to find the former. Likewise "иван" is a whole word in one name and only the start of
    // "Иванова" in another.
    const QHash<QString, QString> shop = {{"i", u8("Иван Петров")},  {"m", u8("Мария Иванова")},
                                          {"o", u8("Ольга")},        {"k", u8("Малика")},
                                          {"n", u8("Малик Бобоев")}, {"t", QStringLiteral("Tolvek")}};
    const struct {
        const char* said;
        std::optional<QString> id;
    } cases[] = {
        {"ивану", QStringLiteral("i")}, {"иваном", QStringLiteral("i")}, {"марии", QStringLiteral("m")},
        {"ольге", QStringLiteral("o")}, {"малика", QStringLiteral("k")}, {"малику", QStringLiteral("n")},
        {"петрову", QStringLiteral("i")}, {"сергею", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(matchCustomer(u8(c.said), shop), c.id) << c.said;
    // Two Ivans: the case ending cut, still two; never a guess.
    const QHash<QString, QString> ivans = {{"a", u8("Иван Петров")}, {"b", u8("Иван Сидоров")}};
    // Cutting the ending widens the search but must not weaken the rule about ties: two equal hits
    // still give no customer.
    EXPECT_EQ(matchCustomer(u8("ивану"), ivans), std::nullopt);
}

// "To the end of the month" is this month's last day, in each language,
// never a month from today; the words that say it are neither a name nor an
// amount.
TEST(VoiceParse, readsTheEndOfTheMonthAsItsLastDay) {
    // The two dates test different slips. In December the last day must stay in the same year, and
    // from 1 February 2028 the answer must be the 29th of that same month, in a leap year, and not
    // a day in March.
    const QDateTime seventeenthOfDecember(QDate(2026, 12, 17), QTime(11, 0));
    const QDateTime firstOfFebruary(QDate(2028, 2, 1), QTime(9, 0));
    const struct {
        const char* phrase;
        std::optional<QString> name;
        qint64 amount;
    } cases[] = {
        {"O'g'iloyga ikki yarim million so'mlik mol berdim, oy oxirigacha", u8("ogiloy"), 250'000'000},
        {"Zafarga 300 ming qarz, oyning oxirida", u8("zafar"), 30'000'000},
        {"Тамаре два с половиной миллиона до конца месяца", u8("тамаре"), 250'000'000},
        {"Тамаре 300 тысяч в долг, вернёт в конце месяца", u8("тамаре"), 30'000'000},
        {"Tamara 300 ming end of the month", u8("tamara"), 30'000'000},
    };
    // Each phrase is parsed once and then resolved against both dates, which shows that the
    // command stores the wish for a month's end and not a finished date. "Oy" and "месяца" are
    // also period words, so the checks for empty months and days make sure they are not counted a
    // second time as a span.
    for (const auto& c : cases) {
        const auto command = parseVoiceCommand(u8(c.phrase));
        ASSERT_TRUE(command.has_value()) << c.phrase;
        EXPECT_EQ(command->name, c.name) << c.phrase;
        EXPECT_EQ(command->amount, c.amount) << c.phrase;
        EXPECT_TRUE(command->dueEndOfMonth) << c.phrase;
        EXPECT_EQ(command->dueInMonths, std::nullopt) << c.phrase;
        EXPECT_EQ(command->dueInDays, std::nullopt) << c.phrase;
        EXPECT_EQ(command->dueDate(seventeenthOfDecember), QDate(2026, 12, 31)) << c.phrase;
        EXPECT_EQ(command->dueDate(firstOfFebruary), QDate(2028, 2, 29)) << c.phrase;
    }
    // A month as a span still reads as one.
    EXPECT_EQ(parseVoiceCommand(u8("Zafarga 300 ming qarz, bir oyga"))->dueInMonths, 1);
    EXPECT_FALSE(parseVoiceCommand(u8("Zafarga 300 ming qarz, bir oyga"))->dueEndOfMonth);
}

// Names said in a Russian case, every word of them, find the customer as
// the name alone does; a verb beside the name never keeps it from matching.
TEST(VoiceMatch, readsEveryWordOfARussianNameInItsCase) {
    // With two customers called Елена, the first name alone can't decide and the surname has to.
    // The other entries bring in a name whose nominative ends in a soft sign, one that is used in
    // the genitive, and one that is said surname first.
    const QHash<QString, QString> shop = {{"e", u8("Елена Соколова")}, {"p", u8("Елена Петрова")},
                                          {"b", u8("Бахтиёр Рахимов")}, {"t", u8("Тамара")},
                                          {"i", u8("Игорь")}};
    const struct {
        const char* phrase;
        std::optional<QString> id;
    } cases[] = {
        {"Елене Соколовой двести пятьдесят тысяч в долг", QStringLiteral("e")},
        {"Елену Петрову 100 тысяч", QStringLiteral("p")},
        {"Бахтиёру отпустил товар в долг на 2 млн 400 тысяч", QStringLiteral("b")},
        {"Рахимову Бахтиёру 100 тысяч", QStringLiteral("b")},  // surname first
        {"у Тамары 200 тысяч в долг", QStringLiteral("t")},
        {"Игорю 50 тысяч", QStringLiteral("i")},
        {"Елене 50 тысяч", std::nullopt},  // two Elenas: never a guess
    };
    // Runs the parser and the matcher together, since a name that looks right to one may not suit
    // the other. If the parser left "отпустил" in the name, or the preposition "у" before
    // "Тамары", this is where the customer would be missed.
    for (const auto& c : cases) {
        const auto command = parseVoiceCommand(u8(c.phrase));
        // Both the command and its name must be present, because the next line dereferences both.
        ASSERT_TRUE(command && command->name) << c.phrase;
        // The message adds the name the parser gave, so a failure shows at once whether the
        // parsing or the matching went wrong.
        EXPECT_EQ(matchCustomer(*command->name, shop), c.id) << c.phrase << " -> " << command->name->toStdString();
    }
}

// Where matchCustomer gives one id or nothing, this gives a list of ids to choose from, so near
// misses are welcome. "Alishr" lacks one letter of "Alisher", and "ивану" and "Толвек" have to
// reach names stored in Latin letters.
TEST(VoiceMatch, offersTheClosestNamesInEitherScript) {
    const QHash<QString, QString> shop = {{"a", QStringLiteral("Alisher Karimov")}, {"b", QStringLiteral("Alibek")},
                                          {"i", QStringLiteral("Ivan Petrov")},     {"t", QStringLiteral("Tolvek")},
                                          {"z", QStringLiteral("Zarina")}};
    EXPECT_EQ(closestCustomers(QStringLiteral("alishr"), shop), QStringList{QStringLiteral("a")});
    EXPECT_EQ(closestCustomers(u8("ивану"), shop), QStringList{QStringLiteral("i")});
    EXPECT_EQ(closestCustomers(u8("Толвек"), shop), QStringList{QStringLiteral("t")});
    // Nearest first: one letter from Zarina, two from nobody else.
    EXPECT_EQ(closestCustomers(QStringLiteral("zarima"), shop), QStringList{QStringLiteral("z")});
    // The list may be empty: a name that resembles nobody brings no suggestions, rather than the
    // least bad ones.
    EXPECT_TRUE(closestCustomers(QStringLiteral("sardor"), shop).isEmpty());
    // Both Alisher and Alibek begin with "ali", and the last argument caps the list at one. Just
    // the size is checked, so the test doesn't say which of the two comes first.
    EXPECT_EQ(closestCustomers(QStringLiteral("ali"), shop, 1).size(), 1);
}

// There is no list of customers to compare with here, so an ending is cut only where little can go
// wrong. A final "у" goes, as in "Ивану", but not from a word as short as "Шоу". "Малике" and
// "Андрею" stay as they were said, because their endings replace a letter instead of being added,
// and cutting them would not give the name back. "Sardorga" arrives with its suffix already cut by
// the parser. The result is capitalised for display.
TEST(VoiceCommandValues, newCustomerNameDropsTheDativeOfACyrillicName) {
    const struct {
        const char* phrase;
        const char* name;
    } cases[] = {
        {"Зарвону 300 тысяч", "Зарвон"}, {"Ивану 5 тысяч", "Иван"}, {"Малике 5 тысяч", "Малике"},
        {"Sardorga 5 ming", "Sardor"},   {"Шоу 5 тысяч", "Шоу"},   {"Андрею 5 тысяч", "Андрею"},
    };
    for (const auto& c : cases) {
        const auto command = parseVoiceCommand(u8(c.phrase));
        ASSERT_TRUE(command) << c.phrase;
        EXPECT_EQ(newCustomerName(*command), u8(c.name)) << c.phrase;
    }
}

}  // namespace
