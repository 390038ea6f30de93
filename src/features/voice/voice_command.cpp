#include "features/voice/voice_command.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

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
// The largest amount in tiyin a phrase may give; beyond it no 64-bit total
// could hold even one such debt.
constexpr double kMaxAmountTiyin = 9.0e18;

const QHash<QString, Period>& periodWords() {
    static const QHash<QString, Period> words = [] {
        QHash<QString, Period> w;
        for (const char* t : {"kun", "kunga", "kunda", "kunlik", "день", "дня", "дней"}) w.insert(QString::fromUtf8(t), {1, 0});
        for (const char* t : {"hafta", "haftaga", "haftada", "неделю", "недели", "недель"})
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
        for (const char* t : {"ming", "тысяча", "тысячи", "тысяч", "тыс", "k"}) w.insert(QString::fromUtf8(t), 1e3);
        for (const char* t : {"million", "mln", "миллион", "миллиона", "миллионов", "млн"})
            w.insert(QString::fromUtf8(t), 1e6);
        for (const char* t : {"milliard", "mlrd", "миллиард"}) w.insert(QString::fromUtf8(t), 1e9);
        return w;
    }();
    return words;
}

const QString kHundredWord = QStringLiteral("yuz");

bool isHalfWord(const QString& token) {
    return token == QLatin1String("yarim") || token == QString::fromUtf8("половина");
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

const QRegularExpression& numericLiteral() {
    static const QRegularExpression re(QStringLiteral("^[0-9]+([.,][0-9]+)?$"));
    return re;
}

bool isNumericLiteral(const QString& token) { return numericLiteral().match(token).hasMatch(); }

std::optional<double> numberWord(const QString& token) {
    if (isNumericLiteral(token)) {
        // A literal of hundreds of digits reads as infinity: the callers'
        // bounds turn it into "no value" rather than a wrapped integer.
        QString text = token;
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok ? value : HUGE_VAL;
    }
    if (const auto it = valueWords().constFind(token); it != valueWords().cend()) return *it;
    return std::nullopt;
}

bool isNumberToken(const QString& token) {
    return isNumericLiteral(token) || valueWords().contains(token);
}

bool isAmountToken(const QString& token) {
    return isNumberToken(token) || multiplierWords().contains(token) || token == kHundredWord || isHalfWord(token);
}

QString stripCase(const QString& word) {
    for (const char* suffix : {"ning", "dan", "ga", "ka", "qa", "ni", "da"}) {
        const QLatin1String s(suffix);
        if (word.size() > s.size() + 2 && word.endsWith(s)) return word.left(word.size() - s.size());
    }
    return word;
}

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

std::optional<VoiceCommand> parseNewCustomer(const QString& s) {
    QString digits;
    for (const QChar c : s) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits.append(c);
    }
    QStringList words;
    for (const QString& token : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool hasDigit = std::any_of(token.cbegin(), token.cend(),
                                          [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        if (!hasDigit && !newCustomerStopWords().contains(token)) words.append(token);
    }
    VoiceCommand command;
    command.intent = VoiceIntent::customer;
    if (digits.size() >= 9) command.phone = digits;
    if (!words.isEmpty()) command.name = words.join(QLatin1Char(' '));
    if (!command.name && !command.phone) return std::nullopt;
    return command;
}

bool containsAny(const QString& s, std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [&s](const char* p) { return s.contains(QString::fromUtf8(p)); });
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
    if (dueInDays) {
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
    for (const QString& token : tokens) {
        if (token == kHundredWord) {
            current = (current == 0 ? 1 : current) * 100;
            seen = true;
        } else if (isHalfWord(token)) {
            half = true;
            seen = true;
        } else if (const auto it = multiplierWords().constFind(token); it != multiplierWords().cend()) {
            if (current == 0 && !half) current = 1;
            if (half) current += 0.5;
            total += current * *it;
            current = 0;
            half = false;
            seen = true;
        } else if (const auto value = numberWord(token)) {
            current += *value;
            seen = true;
        }
    }
    if (!seen) return std::nullopt;
    if (half) current += 0.5;
    return total + current;
}

std::optional<VoiceCommand> parseVoiceCommand(const QString& text) {
    const QString s = normaliseSpeech(text);
    if (s.isEmpty()) return std::nullopt;

    static const QRegularExpression newCustomer(
        QString::fromUtf8("yangi mijoz|mijoz qosh|mijozni qosh|mijoz yarat|mijoz och|новый клиент|добав[a-zа-яё]* клиент"));
    if (newCustomer.match(s).hasMatch()) return parseNewCustomer(s);

    const QStringList tokens = s.split(QLatin1Char(' '));
    const qsizetype n = tokens.size();
    std::vector<bool> taken(std::size_t(n), false);

    VoiceCommand command;
    static const QRegularExpression berdiWord(QStringLiteral("\\bberdi\\b"), kUnicode);
    if (containsAny(s, {"tola", "qaytar", "oldim", "заплат", "вернул", "оплат"}) ||
        (berdiWord.match(s).hasMatch() && !s.contains(QLatin1String("berdim")))) {
        command.intent = VoiceIntent::payment;
    }
    const bool goods = containsAny(s, {"qemdo", "tovar", "товар"}) ||
                       std::any_of(tokens.cbegin(), tokens.cend(),
                                   [](const QString& t) { return t.startsWith(QLatin1String("mol")); });
    command.kind = goods ? DebtKind::qemdo : DebtKind::qarz;

    // Only the first period word counts; the number words just before it
    // are its count.
    bool periodFound = false;
    for (qsizetype i = 0; i < n && !periodFound; ++i) {
        const auto period = periodWords().constFind(tokens[i]);
        if (period == periodWords().cend()) continue;
        periodFound = true;
        qsizetype j = i;
        while (j > 0 && (isNumberToken(tokens[j - 1]) || tokens[j - 1] == kHundredWord || isHalfWord(tokens[j - 1]))) {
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
        }
    }

    QStringList nameWords;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& token = tokens[i];
        const bool nameToken = !taken[std::size_t(i)] && !nameStopWords().contains(token) && !isAmountToken(token);
        if (nameToken) {
            nameWords.append(stripCase(token));
        } else if (!nameWords.isEmpty()) {
            break;
        }
    }
    if (!nameWords.isEmpty()) command.name = nameWords.join(QLatin1Char(' '));

    if (!command.amount && !command.name) return std::nullopt;
    return command;
}

std::optional<QString> matchCustomer(const QString& query, const QHash<QString, QString>& names) {
    const QString q = normaliseSpeech(query);
    if (q.isEmpty()) return std::nullopt;
    QList<std::pair<QString, QString>> normalised;
    normalised.reserve(names.size());
    for (auto it = names.cbegin(); it != names.cend(); ++it) normalised.append({it.key(), normaliseSpeech(it.value())});

    const std::function<bool(const QString&)> tests[] = {
        [&q](const QString& name) { return name == q; },
        [&q](const QString& name) { return name.startsWith(q); },
        [&q](const QString& name) {
            const QStringList words = name.split(QLatin1Char(' '));
            return std::any_of(words.cbegin(), words.cend(), [&q](const QString& w) { return w.startsWith(q); });
        },
        [&q](const QString& name) { return name.contains(q); },
    };
    for (const auto& test : tests) {
        std::optional<QString> found;
        for (const auto& [id, name] : normalised) {
            if (!test(name)) continue;
            if (found) return std::nullopt;  // several fit: never guess
            found = id;
        }
        if (found) return found;
    }
    return std::nullopt;
}

}  // namespace borvik
