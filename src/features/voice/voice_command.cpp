#include "features/voice/voice_command.h"

#include "core/utils/column_bounds.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

#include <climits>
#include <cmath>
#include <vector>

namespace borvik {

namespace {

struct Period {
    int days;
    int months;
};

// Longer spans than these cannot land inside the due-date picker's range
// (at most six years ahead), and keep every count far from int overflow.
constexpr double kMaxDueDays = 36600;
constexpr double kMaxDueMonths = 1200;
// The largest amount in tiyin a phrase may give: what the ledger records.
constexpr double kMaxAmountTiyin = double(bounds::kMaxAmount);

const QHash<QString, Period>& periodWords() {
    static const QHash<QString, Period> words = [] {
        QHash<QString, Period> w;
        for (const char* t : {"kun", "kunga", "kunda", "kunlik", "день", "дня", "дней"}) w.insert(QString::fromUtf8(t), {1, 0});
        for (const char* t : {"hafta", "haftaga", "haftada", "haftalik", "неделю", "неделя", "недели", "недель"})
            w.insert(QString::fromUtf8(t), {7, 0});
        for (const char* t : {"oy", "oyga", "oyda", "oylik", "месяц", "месяца", "месяцев"})
            w.insert(QString::fromUtf8(t), {0, 1});
        return w;
    }();
    return words;
}

const QHash<QString, double>& multiplierWords() {
    static const QHash<QString, double> words = [] {
        QHash<QString, double> w;
        // Besides the written forms, the ones people say: "тыщ", "лям",
        // "mingga" (for so many thousand).
        for (const char* t : {"ming", "mingga", "тысяча", "тысячи", "тысяч", "тысячу", "тыс", "тыщ", "тыщи", "тыща",
                              "тыщу", "k"})
            w.insert(QString::fromUtf8(t), 1e3);
        for (const char* t : {"million", "millionga", "mln", "миллион", "миллиона", "миллионов", "млн", "лям", "ляма",
                              "лямов"})
            w.insert(QString::fromUtf8(t), 1e6);
        for (const char* t : {"milliard", "mlrd", "миллиард", "миллиарда", "миллиардов", "млрд"})
            w.insert(QString::fromUtf8(t), 1e9);
        return w;
    }();
    return words;
}

const QString kHundredWord = QStringLiteral("yuz");

bool isHalfWord(const QString& token) {
    // "половиной" is what "с половиной" leaves once the tokens are read.
    return token == QLatin1String("yarim") || token == QString::fromUtf8("половина") ||
           token == QString::fromUtf8("половиной");
}

// Units, tens and the Russian hundreds: each adds its value to the group.
const QHash<QString, double>& valueWords() {
    static const QHash<QString, double> words = [] {
        const std::pair<const char*, double> list[] = {
            {"nol", 0},           {"bir", 1},          {"один", 1},         {"одна", 1},
            {"ikki", 2},          {"два", 2},          {"две", 2},          {"uch", 3},
            {"три", 3},           {"tort", 4},         {"четыре", 4},       {"besh", 5},
            {"пять", 5},          {"olti", 6},         {"шесть", 6},        {"yetti", 7},
            {"семь", 7},          {"sakkiz", 8},       {"восемь", 8},       {"toqqiz", 9},
            {"девять", 9},        {"on", 10},          {"десять", 10},      {"yigirma", 20},
            {"двадцать", 20},     {"ottiz", 30},       {"тридцать", 30},    {"qirq", 40},
            {"сорок", 40},        {"ellik", 50},       {"пятьдесят", 50},   {"oltmish", 60},
            {"шестьдесят", 60},   {"yetmish", 70},     {"семьдесят", 70},   {"sakson", 80},
            {"восемьдесят", 80},  {"toqson", 90},      {"девяносто", 90},   {"сто", 100},
            {"двести", 200},      {"триста", 300},     {"четыреста", 400},  {"пятьсот", 500},
            {"шестьсот", 600},    {"семьсот", 700},    {"восемьсот", 800},  {"девятьсот", 900},
            // The Russian teens, "ноль", "одну" (as in "одну тысячу") and
            // "полтора": one and a half, as in "полтора миллиона".
            {"ноль", 0},          {"одну", 1},         {"одиннадцать", 11}, {"двенадцать", 12},
            {"тринадцать", 13},   {"четырнадцать", 14}, {"пятнадцать", 15}, {"шестнадцать", 16},
            {"семнадцать", 17},   {"восемнадцать", 18}, {"девятнадцать", 19}, {"полтора", 1.5},
            {"полторы", 1.5},
        };
        QHash<QString, double> w;
        for (const auto& [word, value] : list) w.insert(QString::fromUtf8(word), value);
        return w;
    }();
    return words;
}

QSet<QString> wordSet(std::initializer_list<const char*> list) {
    QSet<QString> out;
    for (const char* w : list) out.insert(QString::fromUtf8(w));
    return out;
}

const QSet<QString>& nameStopWords() {
    static const QSet<QString> words = wordSet(
        {"qarz",   "qarzga",  "qemdo",   "qemdoga",  "berdim",    "berdik",     "berildi", "berdi",  "beraman",
         "oldi",   "oldim",   "tolov",   "toladi",   "toladim",   "qaytardi",   "qaytarib", "pul",   "puli",
         "som",    "sum",     "sumga",   "somga",    "muddati",   "muddat",     "muddatga", "bilan", "va",
         "ham",    "mol",     "molga",   "tovar",    "tovarga",   "naqd",       "naqt",    "yozib",  "qoy",
         "yoz",    "qilib",   "ertaga",  "indinga",  "keyin",     "uchun",      "dan",     "ga",     "долг",
         "в",      "дал",     "дала",    "заплатил", "заплатила", "вернул",     "вернула", "сум",    "на",
         "срок",   "оплата",  "товар"});
    return words;
}

const QSet<QString>& newCustomerStopWords() {
    static const QSet<QString> words = wordSet(
        {"yangi", "mijoz", "mijozni", "qosh", "qoshing", "qoshish", "yarat", "yarating", "och",
         "oching", "telefon", "telefoni", "raqam", "raqami", "nomer", "nomeri", "ismi", "familiyasi",
         "новый", "клиент", "клиента", "добавь", "добавить", "телефон", "номер"});
    return words;
}

// Words that say money came back: a payment. Whole words, never parts of
// one, so that a name ("Berdimurod", "To'lanboy") decides nothing.
const QSet<QString>& paymentWords() {
    static const QSet<QString> words = wordSet(
        {"toladi",    "toladim",   "toladik",   "toladilar", "tolandi",  "tolab",     "tolagan",  "tolaydi",
         "tolayapti", "tolasin",   "tolayman",  "tolov",     "tolovi",   "tolovni",   "tolovlar", "tolovga",
         "qaytardi",  "qaytardim", "qaytardik", "qaytarib",  "qaytargan", "qaytaradi", "qaytarildi",
         "qaytardilar", "uzdi",    "uzdim",     "uzib",      "uzildi",   "oldim",     "oldik",    "olindi",
         "keltirdi",  "keltirib",  "topshirdi", "kiritdi",   "kirim"});
    return words;
}

// Paying still to come ("ertaga to'laydi", "вернёт в пятницу"): no money came
// in, so no payment; in a debt phrase it says when the debt falls due.
bool isFuturePaying(const QString& token) {
    static const QSet<QString> words = wordSet(
        {"tolaydi",  "tolayman",  "tolaymiz",  "tolaysiz",  "tolaydilar", "qaytaradi", "qaytaraman",
         "qaytaramiz", "qaytarasiz", "qaytaradilar", "uzadi", "uzaman", "beradi", "beraman",
         "заплатит", "заплатят", "заплачу", "вернёт",    "вернет",    "вернут",   "верну",    "отдаст",
         "отдадут",  "отдам",     "оплатит",   "оплатят",   "погасит",   "погасят",  "внесёт",   "внесет",
         "принесёт", "принесет"});
    return words.contains(token);
}

// The verbs and nouns of paying by their stems, where no name begins like
// them: every ending of "qaytardi", "to'layapti", "заплатил", "оплата",
// "погасила", "внёс", "получил" counts. ("tola" alone would take To'lanboy.)
bool isPaymentStem(const QString& token) {
    static const QStringList stems = [] {
        QStringList out;
        for (const char* stem : {"qaytar", "tolad", "tolab", "tolag", "tolay", "tolov", "заплат", "оплат", "вернул",
                                 "отдал", "погасил", "платеж", "платёж", "внес", "внёс", "принес", "принёс", "возврат",
                                 "получил"})
            out.append(QString::fromUtf8(stem));
        return out;
    }();
    return std::any_of(stems.cbegin(), stems.cend(), [&token](const QString& stem) { return token.startsWith(stem); });
}

// Words of a sale on credit: goods taken now and paid for later.
bool isGoodsWord(const QString& token) {
    static const QStringList stems = [] {
        QStringList out;
        for (const char* stem : {"qemdo", "tovar", "mol", "nasiya", "rassrochka", "mahsulot", "товар", "рассрочк",
                                 "продукт"})
            out.append(QString::fromUtf8(stem));
        return out;
    }();
    return std::any_of(stems.cbegin(), stems.cend(), [&token](const QString& stem) { return token.startsWith(stem); });
}

// Words of the phrase that are never a name beside the fixed stop words:
// the words of lending, paying and goods above, and the little words of a
// shopkeeper's sentence.
const QSet<QString>& moreStopWords() {
    static const QSet<QString> words = wordSet(
        {"men",     "biz",     "menga",   "bizga",   "unga",    "qarzini", "qarzi",   "qarzidan", "qarzdan",
         "olib",    "ketdi",   "qildi",   "qildim",  "kerak",   "summa",   "summasi", "uzs",      "somdan",
         "sumdan",  "soum",    "muddatli", "bolib",  "ichida",  "gacha",   "я",       "мне",      "ему",
         "ей",      "он",      "она",     "от",      "из",      "за",      "до",      "с",        "у",
         "по",      "и",       "к",       "через",   "долга",   "долгу",   "долги",   "под",      "запись",
         "наличными", "сумов", "сума",    "суммы",   "сумму",   "сумма",   "взял",    "взяла",    "взяли",
         "занял",   "заняла",  "одолжил", "одолжила", "дали",   "кредит",  "рублей",
         // The verbs of giving and selling on credit, and the filler words
         // around them: never the end of a name ("Бахтиёру отпустил").
         "отпустил", "отпустила", "отпустили", "отпусти", "отпущено", "продал", "продала", "продали",
         "выдал",   "выдала",  "выдали",  "дать",    "даю",     "купил",   "купила",   "купили",
         "забрал",  "забрала", "забрали", "набрал",  "набрала", "набрали", "оформил", "оформила", "товаром",
         "ну",      "вот",     "сегодня", "вчера",   "пожалуйста", "короче", "ещё",   "еще",      "тоже",
         "sotdim",  "sotdi",   "sotdik",  "sotib",   "sotgan",  "berib",   "bergan",  "berdingiz", "olgan",
         "bugun",   "kecha",   "endi",    "hozir",   "iltimos", "mana",     "ana",
         "somlik",  "sumlik",  "somli",
         // Telling the program to write: never a name.
         "запиши",  "запишите", "записать", "записал", "записала", "запишем", "занеси", "внеси",
         "yozing",  "yozgin",  "yozvor",  "yozvoring", "yozib",  "yozdim",  "yozamiz",
         // Days of the week and their forms: no period word gives their date,
         // and a weekday is no name.
         "понедельник", "понедельника", "вторник", "вторника", "среда", "среды", "среду", "четверг", "четверга",
         "пятница", "пятницы", "пятницу", "суббота", "субботы", "субботу", "воскресенье", "воскресенья",
         "dushanba", "dushanbaga", "dushanbagacha", "seshanba", "seshanbaga", "seshanbagacha", "chorshanba",
         "chorshanbaga", "chorshanbagacha", "payshanba", "payshanbaga", "payshanbagacha", "juma", "jumaga",
         "jumagacha", "shanba", "shanbaga", "shanbagacha", "yakshanba", "yakshanbaga", "yakshanbagacha", "kuni",
         "kunigacha"});
    return words;
}

// The forms of "qarz" (a debt) that name no one: "qarziga", "qarzlari".
bool isDebtWord(const QString& token) { return token.startsWith(QLatin1String("qarz")); }

// Where the phrase says "the end of the month", as the tokens [first, last)
// that say it: "oy oxiri(gacha|da)", "oyning oxiri", "(до) конца месяца",
// "в конце месяца", "к концу месяца", "end of (the) month", "month end".
std::optional<std::pair<qsizetype, qsizetype>> monthEndAt(const QStringList& tokens) {
    const auto is = [&tokens](qsizetype i, std::initializer_list<const char*> words) {
        if (i < 0 || i >= tokens.size()) return false;
        return std::any_of(words.begin(), words.end(),
                           [&](const char* w) { return tokens[i] == QString::fromUtf8(w); });
    };
    const auto startsWith = [&tokens](qsizetype i, const char* stem) {
        return i >= 0 && i < tokens.size() && tokens[i].startsWith(QString::fromUtf8(stem));
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (is(i, {"oy", "oyning", "oyni"}) && startsWith(i + 1, "oxir")) return std::pair{i, i + 2};
        if (is(i, {"конца", "конце", "концу", "конец"}) && startsWith(i + 1, "месяц")) return std::pair{i, i + 2};
        if (is(i, {"end"}) && is(i + 1, {"of"})) {
            const qsizetype month = is(i + 2, {"the", "this"}) ? i + 3 : i + 2;
            if (is(month, {"month"})) return std::pair{i, month + 1};
        }
        if (is(i, {"month"}) && is(i + 1, {"end"})) return std::pair{i, i + 2};
    }
    return std::nullopt;
}

bool isStopWord(const QString& token) {
    // A name may begin with "mol" (Molik); the goods words "mol" and "molga"
    // are stop words by themselves.
    return nameStopWords().contains(token) || moreStopWords().contains(token) || paymentWords().contains(token) ||
           isPaymentStem(token) || isFuturePaying(token) || isDebtWord(token) ||
           (isGoodsWord(token) && !token.startsWith(QLatin1String("mol")));
}

// How people write amounts in digits: "1500000", "1,5", "2.5", and grouped
// in thousands by points or commas, "1.500.000", "1,500,000", "1.500.000,50".
// A single separator before three digits groups ("1.500" is fifteen hundred)
// unless a multiplier follows ("1.250 mln" is a million and a quarter).
std::optional<double> literalValue(const QString& token, bool beforeMultiplier) {
    static const QRegularExpression plain(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression single(QStringLiteral("^([0-9]+)[.,]([0-9]+)$"));
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}([.,])[0-9]{3}(\\1[0-9]{3})+$"));
    static const QRegularExpression groupedDecimal(
        QStringLiteral("^[0-9]{1,3}(\\.[0-9]{3})+,[0-9]{1,2}$|^[0-9]{1,3}(,[0-9]{3})+\\.[0-9]{1,2}$"));
    QString digits;
    if (plain.match(token).hasMatch()) {
        digits = token;
    } else if (const auto one = single.match(token); one.hasMatch()) {
        const bool groups = one.capturedLength(2) == 3 && one.capturedLength(1) <= 3 && !beforeMultiplier;
        digits = groups ? one.captured(1) + one.captured(2) : one.captured(1) + QLatin1Char('.') + one.captured(2);
    } else if (grouped.match(token).hasMatch()) {
        digits = token;
        digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    } else if (groupedDecimal.match(token).hasMatch()) {
        const qsizetype last = std::max(token.lastIndexOf(QLatin1Char('.')), token.lastIndexOf(QLatin1Char(',')));
        digits = token.left(last);
        digits.remove(QLatin1Char('.')).remove(QLatin1Char(','));
        digits += QLatin1Char('.') + token.mid(last + 1);
    } else {
        return std::nullopt;
    }
    // A literal of hundreds of digits reads as infinity: the callers'
    // bounds turn it into "no value" rather than a wrapped integer.
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : HUGE_VAL;
}

bool isNumericLiteral(const QString& token) { return literalValue(token, false).has_value(); }

std::optional<double> numberWord(const QString& token, bool beforeMultiplier = false) {
    if (const auto value = literalValue(token, beforeMultiplier)) return value;
    if (const auto it = valueWords().constFind(token); it != valueWords().cend()) return *it;
    return std::nullopt;
}

bool isNumberToken(const QString& token) {
    return isNumericLiteral(token) || valueWords().contains(token);
}

bool isAmountToken(const QString& token) {
    return isNumberToken(token) || multiplierWords().contains(token) || token == kHundredWord || isHalfWord(token);
}

bool hasDigit(const QString& token) {
    return std::any_of(token.cbegin(), token.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The phrase's tokens, with what people glue or split read as one amount:
// "200k", "500ming", "1,5mln" become a number and its multiplier; a Cyrillic
// "к" counts as a thousand only right after a number ("200 к", never "к
// пятнице"); "с половиной" is a half.
QStringList voiceTokens(const QString& s) {
    static const QRegularExpression glued(
        QString::fromUtf8("^([0-9][0-9.,]*)(k|к|ming|mln|mlrd|млн|млрд|тыс|тыщ)$"));
    const QString cyrillicK = QString::fromUtf8("к");
    QStringList tokens;
    for (const QString& token : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto m = glued.match(token);
        if (m.hasMatch() && isNumericLiteral(m.captured(1))) {
            tokens.append(m.captured(1));
            tokens.append(m.captured(2) == cyrillicK ? QStringLiteral("k") : m.captured(2));
        } else if (token == cyrillicK && !tokens.isEmpty() && isNumericLiteral(tokens.last())) {
            tokens.append(QStringLiteral("k"));
        } else if (token == QString::fromUtf8("половиной") && !tokens.isEmpty() &&
                   tokens.last() == QString::fromUtf8("с")) {
            tokens.last() = token;
        } else {
            tokens.append(token);
        }
    }
    return tokens;
}

// Many names end like a case: Malika, Farida, Saida. The dative is "-ka"
// only after a k (Ulug'bekka) and "-qa" only after a q (Ishoqqa), and the
// locative "-da" follows a consonant (Sardorda), so a name ending in a vowel
// and "da" keeps it.
QString stripCase(const QString& word) {
    static const QString vowels = QStringLiteral("aeiouy");
    for (const char* suffix : {"ning", "dan", "ga", "ka", "qa", "ni", "da"}) {
        const QLatin1String s(suffix);
        if (word.size() <= s.size() + 2 || !word.endsWith(s)) continue;
        const QString stem = word.left(word.size() - s.size());
        const QChar last = stem.back();
        if (s == QLatin1String("ka") && last != QLatin1Char('k')) continue;
        if (s == QLatin1String("qa") && last != QLatin1Char('q')) continue;
        if (s == QLatin1String("da") && vowels.contains(last)) continue;
        return stem;
    }
    return word;
}

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

// A phone number said in a phrase, and the phrase without it.
struct PhoneCut {
    QString rest;
    std::optional<QString> digits;  // the first phone's digits
    bool ownCountryCode = false;    // written after a "+"
};

QString digitsOf(const QString& text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    return digits;
}

// Phone numbers are cut out of the phrase before anything else reads it, so
// that their digits never become an amount ("90 ming qarz, telefoni 93 555 12
// 34" lends 90 000, not 93 601 so'm) nor a due period. A phone is: nine
// digits grouped 2-3-2-2 or 2-7 ("93 555 12 34", "93-555-12-34", "(93)
// 5551234"); digits after "+" and a country code; or any run of seven digits
// or more after a word for a phone ("tel", "telefoni", "телефон"). Amounts
// are grouped by three, so none of these shapes is one.
PhoneCut cutPhones(const QString& text) {
    static const QRegularExpression phone = [] {
        // Nine digits: the operator's two, then seven grouped 3-2-2 or not at
        // all; `spaced` when the groups must be apart (a bare run of nine digits
        // is an amount unless something says it is a phone).
        const QString nine = QStringLiteral(
            "(?:\\([0-9]{2}\\)|[0-9]{2})[\\s\\-]?(?:[0-9]{3}[\\s\\-]?[0-9]{2}[\\s\\-]?[0-9]{2}|[0-9]{7})");
        const QString spaced = QStringLiteral(
            "(?:\\([0-9]{2}\\)[\\s\\-]?|[0-9]{2}[\\s\\-])(?:[0-9]{3}[\\s\\-][0-9]{2}[\\s\\-][0-9]{2}|[0-9]{7})");
        const QString telWord = QString::fromUtf8(
            "(?<![a-zа-яё0-9])(?:tel|telefon|telefoni|telefonim|telefonini|телефон|телефона|тел)[\\s:.\\-]*");
        const QString anyRun = QStringLiteral("[0-9](?:[\\s\\-()]?[0-9])");
        return QRegularExpression(QStringLiteral("(?:") +
                                      // After a word for a phone: the shapes of a local number first,
                                      // so that an amount said after it stays apart, then any run.
                                      telWord + QStringLiteral("(?:\\+?\\s*998[\\s\\-]?)?") + nine + QLatin1Char('|') +
                                      telWord + QStringLiteral("\\+?\\s*\\(?") + anyRun + QStringLiteral("{6,14}|") +
                                      // With the country code: Uzbek, then any other.
                                      QStringLiteral("\\+\\s*998[\\s\\-]?") + nine + QLatin1Char('|') +
                                      QStringLiteral("\\+\\s*") + anyRun + QStringLiteral("{8,14}|") +
                                      // Alone: grouped as phones are written.
                                      QStringLiteral("(?<![0-9])(?<![0-9][.,])(?:998[\\s\\-]?)?") + spaced +
                                      QStringLiteral(")(?![0-9])(?![.,][0-9])"),
                                  QRegularExpression::UseUnicodePropertiesOption);
    }();
    // Read on the phrase as normaliseSpeech reads it: lower case, no
    // apostrophes, so that "Telefoni" and "tel." are found alike.
    static const QRegularExpression apostrophes(QString::fromUtf8("[’‘ʻʼ`']"));
    QString lowered = text.toLower();
    lowered.remove(apostrophes);
    PhoneCut cut;
    QString rest;
    qsizetype from = 0;
    for (auto it = phone.globalMatch(lowered); it.hasNext();) {
        const auto m = it.next();
        // The words on either side stay apart, and digits on either side
        // never join across the gap into one amount.
        rest += lowered.mid(from, m.capturedStart() - from) + QStringLiteral(" , ");
        from = m.capturedEnd();
        if (cut.digits) continue;
        cut.digits = digitsOf(m.captured());
        cut.ownCountryCode = m.captured().contains(QLatin1Char('+'));
    }
    rest += lowered.mid(from);
    cut.rest = rest;
    return cut;
}

// `phone`: the number cut out of the phrase, if any; without one, the digits
// of the phrase when there are enough for a phone. A number written after a
// "+" keeps its country's code as it is.
std::optional<VoiceCommand> parseNewCustomer(const QString& s, const PhoneCut& phone) {
    QString digits = phone.digits.value_or(digitsOf(s));
    const bool ownCountryCode = phone.digits && phone.ownCountryCode;
    QStringList words;
    for (const QString& token : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!hasDigit(token) && !newCustomerStopWords().contains(token)) words.append(token);
    }
    VoiceCommand command;
    command.intent = VoiceIntent::customer;
    if (digits.size() >= 9) {
        const bool foreign = ownCountryCode && !digits.startsWith(QLatin1String("998"));
        command.phone = foreign ? QLatin1Char('+') + digits : digits;
    }
    if (!words.isEmpty()) command.name = words.join(QLatin1Char(' '));
    if (!command.name && !command.phone) return std::nullopt;
    return command;
}

// Letters apart, for the nearest names (insertions, deletions, changes).
int editDistance(const QString& a, const QString& b) {
    std::vector<int> row(std::size_t(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[std::size_t(j)];
            const int change = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
            row[std::size_t(j)] = std::min({above + 1, row[std::size_t(j - 1)] + 1, change});
            diagonal = above;
        }
    }
    return row.back();
}

// Cyrillic letters spelt as Uzbek Latin writes them, so that "Алишер" said
// in Russian is near "Alisher" kept in Latin.
QString latinSpelling(const QString& text) {
    static const QHash<QChar, QString> letters = [] {
        QHash<QChar, QString> map;
        const std::pair<const char*, const char*> pairs[] = {
            {"а", "a"}, {"б", "b"},  {"в", "v"},  {"г", "g"},  {"д", "d"}, {"е", "e"},  {"ё", "yo"}, {"ж", "j"},
            {"з", "z"}, {"и", "i"},  {"й", "y"},  {"к", "k"},  {"л", "l"}, {"м", "m"},  {"н", "n"},  {"о", "o"},
            {"п", "p"}, {"р", "r"},  {"с", "s"},  {"т", "t"},  {"у", "u"}, {"ф", "f"},  {"х", "x"},  {"ц", "ts"},
            {"ч", "ch"}, {"ш", "sh"}, {"щ", "sh"}, {"ъ", ""},  {"ы", "i"}, {"ь", ""},   {"э", "e"},  {"ю", "yu"},
            {"я", "ya"}};
        for (const auto& [cyrillic, latin] : pairs) map.insert(QString::fromUtf8(cyrillic).at(0), QString::fromUtf8(latin));
        return map;
    }();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const auto it = letters.constFind(c);
        if (it == letters.cend()) out.append(c);
        else out.append(*it);
    }
    return out;
}

// The forms a Russian-said name may stand for without its case endings:
// "ивану" -> "иван", "марии" -> "мари", "с иваном" -> "иван", "елене
// соколовой" -> "елен соколов", "у тамары" -> "тамар". First the first word
// alone cut, then every word; longest ending first; at least three letters
// stay.
QStringList russianNameForms(const QString& name) {
    static const QRegularExpression cyrillicWord(QString::fromUtf8("^[а-яё]+$"));
    static const QStringList endings = [] {
        QStringList out;
        for (const char* e : {"ому", "ему", "ом", "ем", "ой", "ей", "ым", "у", "ю", "а", "е", "и", "я", "ы"})
            out.append(QString::fromUtf8(e));
        return out;
    }();
    const auto cut = [](const QString& word) {
        if (!cyrillicWord.match(word).hasMatch()) return word;
        for (const QString& ending : endings) {
            if (word.size() - ending.size() >= 3 && word.endsWith(ending)) return word.left(word.size() - ending.size());
        }
        return word;
    };
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || !cyrillicWord.match(words.first()).hasMatch()) return {};
    QStringList forms;
    const QString first = cut(words.first());
    if (first != words.first()) {
        QStringList firstCut = words;
        firstCut.first() = first;
        forms.append(firstCut.join(QLatin1Char(' ')));
    }
    QStringList everyCut;
    for (const QString& word : words) everyCut.append(cut(word));
    const QString all = everyCut.join(QLatin1Char(' '));
    if (all != name && !forms.contains(all)) forms.append(all);
    return forms;
}

// `stem`: q is a name with its case ending cut, which only stands for a
// whole word of a name or the start of one, never for a part inside it.
std::optional<QString> matchNormalised(const QString& q, const QList<std::pair<QString, QString>>& normalised,
                                       bool stem, bool& several) {
    const auto wordsOf = [](const QString& name) { return name.split(QLatin1Char(' ')); };
    const std::function<bool(const QString&)> asSaid[] = {
        [&q](const QString& name) { return name == q; },
        [&q](const QString& name) { return name.startsWith(q); },
        [&q, &wordsOf](const QString& name) {
            const QStringList words = wordsOf(name);
            return std::any_of(words.cbegin(), words.cend(), [&q](const QString& w) { return w.startsWith(q); });
        },
        [&q](const QString& name) { return name.contains(q); },
    };
    // A stem of several words ("елен соколов") stands for as many words of
    // the name, each starting with its stem: in the name's order from its
    // start, then in any order ("Рахимову Бахтиёру").
    const QStringList stems = wordsOf(q);
    const auto stemsFrom = [&stems](const QStringList& words, qsizetype at) {
        if (at + stems.size() > words.size()) return false;
        for (qsizetype k = 0; k < stems.size(); ++k) {
            if (!words[at + k].startsWith(stems[k])) return false;
        }
        return true;
    };
    const std::function<bool(const QString&)> asStem[] = {
        [&q](const QString& name) { return name == q; },
        [&q, &wordsOf](const QString& name) { return wordsOf(name).contains(q); },
        [&wordsOf, &stemsFrom](const QString& name) { return stemsFrom(wordsOf(name), 0); },
        [&wordsOf, &stems](const QString& name) {
            QStringList words = wordsOf(name);
            for (const QString& stem : stems) {
                const auto word = std::find_if(words.begin(), words.end(),
                                               [&stem](const QString& w) { return w.startsWith(stem); });
                if (word == words.end()) return false;
                words.erase(word);
            }
            return true;
        },
    };
    const std::function<bool(const QString&)>* tests = stem ? asStem : asSaid;
    several = false;
    for (int t = 0; t < 4; ++t) {
        const auto& test = tests[t];
        std::optional<QString> found;
        for (const auto& [id, name] : normalised) {
            if (!test(name)) continue;
            if (found) {
                several = true;  // several fit: never guess
                return std::nullopt;
            }
            found = id;
        }
        if (found) return found;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> VoiceCommand::displayName() const {
    if (!name) return std::nullopt;
    QStringList words = name->split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& word : words) word[0] = word[0].toUpper();
    return words.join(QLatin1Char(' '));
}

std::optional<QDate> VoiceCommand::dueDate(const QDateTime& now) const {
    const QDate today = now.date();
    std::optional<QDate> due;
    if (dueEndOfMonth) {
        due = QDate(today.year(), today.month(), today.daysInMonth());
    } else if (dueInDays) {
        due = today.addDays(*dueInDays);
    } else if (dueInMonths) {
        due = today.addMonths(*dueInMonths);  // Qt keeps the day within the target month
    }
    if (!due || !due->isValid() || *due > QDate(today.year() + 5, 12, 31)) return std::nullopt;
    return due;
}

QString normaliseSpeech(const QString& text) {
    static const QRegularExpression apostrophes(QString::fromUtf8("[’‘ʻʼ`']"));
    static const QRegularExpression digitGroups(QStringLiteral("(?<=[0-9])[ \\x{00A0}](?=[0-9]{3}\\b)"), kUnicode);
    static const QRegularExpression foreign(QString::fromUtf8("[^a-z0-9_а-яё.,\\s]"), kUnicode);
    static const QRegularExpression looseSeparators(QStringLiteral("(?<![0-9])[.,]|[.,](?![0-9])"));
    QString s = text.toLower();
    s.remove(apostrophes);
    s.replace(digitGroups, QString());
    s.replace(foreign, QStringLiteral(" "));
    s.replace(looseSeparators, QStringLiteral(" "));
    return s.simplified();
}

std::optional<double> parseNumberWords(const QStringList& tokens) {
    double total = 0;
    double current = 0;
    bool half = false;
    bool seen = false;
    // The multiplier just applied, while nothing has followed it: a half
    // after it is half of it ("ming yarim" is 1 500, "миллион с половиной").
    double lastMultiplier = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& token = tokens[i];
        if (token == kHundredWord) {
            current = (current == 0 ? 1 : current) * 100;
            seen = true;
            lastMultiplier = 0;
        } else if (isHalfWord(token)) {
            if (lastMultiplier > 0 && current == 0 && !half) {
                total += lastMultiplier / 2;
            } else {
                half = true;
            }
            lastMultiplier = 0;
            seen = true;
        } else if (const auto it = multiplierWords().constFind(token); it != multiplierWords().cend()) {
            if (current == 0 && !half) current = 1;
            if (half) current += 0.5;
            total += current * *it;
            current = 0;
            half = false;
            seen = true;
            lastMultiplier = *it;
        } else {
            const bool beforeMultiplier = i + 1 < tokens.size() && multiplierWords().contains(tokens[i + 1]);
            if (const auto value = numberWord(token, beforeMultiplier)) {
                current += *value;
                seen = true;
                lastMultiplier = 0;
            }
        }
    }
    if (!seen) return std::nullopt;
    if (half) current += 0.5;
    return total + current;
}

std::optional<VoiceCommand> parseVoiceCommand(const QString& text) {
    const PhoneCut phone = cutPhones(text);
    const QString s = normaliseSpeech(phone.rest);
    if (s.isEmpty()) return std::nullopt;

    static const QRegularExpression newCustomer(
        QString::fromUtf8("yangi mijoz|mijoz qosh|mijozni qosh|mijoz yarat|mijoz och|новый клиент|добав[a-zа-яё]* клиент"));
    if (newCustomer.match(s).hasMatch()) return parseNewCustomer(s, phone);

    const QStringList tokens = voiceTokens(s);
    const qsizetype n = tokens.size();
    std::vector<bool> taken(std::size_t(n), false);
    const auto hasToken = [&tokens](const char* word) { return tokens.contains(QString::fromUtf8(word)); };

    VoiceCommand command;
    // "berdi" (he gave) is a payment unless the shop says it gave: "berdim".
    const bool saysPaid = std::any_of(tokens.cbegin(), tokens.cend(), [](const QString& t) {
        return !isFuturePaying(t) && (paymentWords().contains(t) || isPaymentStem(t));
    });
    if (saysPaid || (hasToken("berdi") && !hasToken("berdim") && !hasToken("berdik"))) {
        command.intent = VoiceIntent::payment;
    }
    const bool onRecord = [&tokens] {
        for (qsizetype i = 0; i + 1 < tokens.size(); ++i) {
            if (tokens[i] == QString::fromUtf8("под") && tokens[i + 1] == QString::fromUtf8("запись")) return true;
        }
        return false;
    }();
    const bool goods = onRecord || std::any_of(tokens.cbegin(), tokens.cend(), isGoodsWord);
    command.kind = goods ? DebtKind::qemdo : DebtKind::qarz;

    // "oy oxirigacha", "до конца месяца", "end of the month": the month's
    // last day. Read before the period words, which would take "oy" or
    // "месяца" as a month's span.
    bool periodFound = false;
    if (const auto end = monthEndAt(tokens)) {
        for (qsizetype k = end->first; k < end->second; ++k) taken[std::size_t(k)] = true;
        command.dueEndOfMonth = true;
        periodFound = true;
    }

    // Only the first period word counts; the number words just before it
    // are its count. Digits and number words never mix in one count, and two
    // numbers in digits are never one: "500 000, 2 oyga" is an amount, then
    // two months.
    for (qsizetype i = 0; i < n && !periodFound; ++i) {
        const auto period = periodWords().constFind(tokens[i]);
        if (period == periodWords().cend()) continue;
        periodFound = true;
        qsizetype j = i;
        bool digitsSeen = false;
        bool wordsSeen = false;
        while (j > 0) {
            const QString& before = tokens[j - 1];
            const bool literal = isNumericLiteral(before);
            const bool word = valueWords().contains(before);
            if (!literal && !word && before != kHundredWord && !isHalfWord(before)) break;
            if ((literal && (digitsSeen || wordsSeen)) || (word && digitsSeen)) break;
            digitsSeen = digitsSeen || literal;
            wordsSeen = wordsSeen || word;
            --j;
        }
        double count = 1;
        if (j < i) count = std::round(parseNumberWords(tokens.mid(j, i - j)).value_or(1));
        for (qsizetype k = j; k <= i; ++k) taken[std::size_t(k)] = true;
        if (period->months > 0) {
            if (std::isfinite(count) && count * period->months <= kMaxDueMonths)
                command.dueInMonths = int(count) * period->months;
        } else if (std::isfinite(count) && count * period->days <= kMaxDueDays) {
            command.dueInDays = int(count) * period->days;
        }
    }
    if (!periodFound) {
        const qsizetype at = tokens.indexOf(QStringLiteral("ertaga"));
        if (at >= 0) {
            taken[std::size_t(at)] = true;
            command.dueInDays = 1;
        }
    }

    // The longest run of free amount tokens, the leftmost among equals.
    qsizetype runStart = -1, runLength = 0;
    for (qsizetype i = 0; i < n;) {
        if (taken[std::size_t(i)] || !isAmountToken(tokens[i])) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !taken[std::size_t(end)] && isAmountToken(tokens[end])) ++end;
        if (end - i > runLength) {
            runStart = i;
            runLength = end - i;
        }
        i = end;
    }
    if (runStart >= 0) {
        const QStringList run = tokens.mid(runStart, runLength);
        for (qsizetype k = runStart; k < runStart + runLength; ++k) taken[std::size_t(k)] = true;
        std::optional<double> value = parseNumberWords(run);
        if (value && *value > 0) {
            const bool hasMultiplier = std::any_of(run.cbegin(), run.cend(), [](const QString& t) {
                return multiplierWords().contains(t);
            });
            // A bare "500" means 500 000 so'm: nobody lends a few so'm.
            if (!hasMultiplier && *value < 10000) *value *= 1000;
            const double tiyin = std::round(*value * 100);
            if (std::isfinite(tiyin) && tiyin <= kMaxAmountTiyin) command.amount = qint64(tiyin);
            else command.amountTooLarge = true;
        }
    }

    // A token with a digit in it is never part of a name.
    QStringList nameWords;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& token = tokens[i];
        const bool nameToken =
            !taken[std::size_t(i)] && !isStopWord(token) && !isAmountToken(token) && !hasDigit(token);
        if (nameToken) {
            nameWords.append(stripCase(token));
        } else if (!nameWords.isEmpty()) {
            break;
        }
    }
    if (!nameWords.isEmpty()) command.name = nameWords.join(QLatin1Char(' '));

    if (!command.amount && !command.amountTooLarge && !command.name) return std::nullopt;
    return command;
}

std::optional<QString> matchCustomer(const QString& query, const QHash<QString, QString>& names) {
    const QString q = normaliseSpeech(query);
    if (q.isEmpty()) return std::nullopt;
    QList<std::pair<QString, QString>> normalised;
    normalised.reserve(names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it) normalised.append({it.key(), normaliseSpeech(it.value())});

    bool several = false;
    if (auto found = matchNormalised(q, normalised, false, several); found || several) return found;
    // Said in a Russian case: the name without its ending, when that alone
    // fits one customer.
    for (const QString& form : russianNameForms(q)) {
        if (auto found = matchNormalised(form, normalised, true, several); found || several) return found;
    }
    return std::nullopt;
}

QStringList closestCustomers(const QString& query, const QHash<QString, QString>& names, int limit) {
    const QString q = latinSpelling(normaliseSpeech(query));
    if (q.isEmpty() || limit <= 0) return {};
    QStringList forms{q};
    for (const QString& form : russianNameForms(normaliseSpeech(query))) forms.append(latinSpelling(form));
    const QString firstWord = q.section(QLatin1Char(' '), 0, 0);

    struct Near {
        int distance;
        QString name;
        QString id;
    };
    std::vector<Near> near;
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        const QString name = latinSpelling(normaliseSpeech(it.value()));
        if (name.isEmpty()) continue;
        int best = INT_MAX;
        for (const QString& form : forms) {
            const QString first = form.section(QLatin1Char(' '), 0, 0);
            best = std::min(best, editDistance(form, name));
            for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                best = std::min(best, editDistance(first, word));
                // "alish" for "alisher": the start of a word, said short.
                if (first.size() >= 3 && word.startsWith(first)) best = std::min(best, 1);
            }
        }
        // A letter or two wrong in a short name, a third of a long one.
        const int allowed = std::max(1, int(firstWord.size()) / 3);
        if (best <= allowed) near.push_back({best, it.value(), it.key()});
    }
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.name < b.name;
    });
    QStringList ids;
    for (const Near& n : near) {
        if (ids.size() >= limit) break;
        ids.append(n.id);
    }
    return ids;
}

QString newCustomerName(const VoiceCommand& command) {
    static const QRegularExpression dative(QString::fromUtf8("^([А-ЯЁ][а-яё]*[бвгджзклмнпрстфхцчшщ])у$"));
    QStringList words = command.displayName().value_or(QString()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty()) {
        if (const auto m = dative.match(words.first()); m.hasMatch() && m.capturedLength(1) >= 3)
            words.first() = m.captured(1);
    }
    return words.join(QLatin1Char(' '));
}

}  // namespace borvik
