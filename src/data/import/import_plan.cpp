#include "data/import/import_plan.h"

#include "core/utils/clock.h"
#include "core/utils/money.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <map>

namespace borvik {

namespace {

bool isApostrophe(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x2019 || u == 0x2018 || u == 0x02BB || u == 0x02BC || u == u'`' || u == u'\'';
}

// Whether collapsing would change the text: white space at an end, in a
// run, or other than a plain blank.
bool needsCollapsing(QStringView text) {
    bool afterWhite = true;  // at the start, white space is at an end
    for (QChar c : text) {
        const bool white = sheet::isWhite(c.unicode());
        if (white && (afterWhite || c != u' ')) return true;
        afterWhite = white;
    }
    return afterWhite && !text.isEmpty();
}

QString collapseWhite(const QString& text) {
    if (!needsCollapsing(text)) return text;
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        if (sheet::isWhite(c.unicode())) {
            inRun = true;
            continue;
        }
        if (inRun && !out.isEmpty()) out += u' ';
        inRun = false;
        out += c;
    }
    return out;
}

struct Keywords {
    ImportColumn column;
    QStringList words;
};

const std::array<Keywords, 8>& keywordTable() {
    static const std::array<Keywords, 8> table = {{
        {ImportColumn::customer,
         {u"mijoz"_qs, u"mijoz ismi"_qs, u"ism"_qs, u"ism familiya"_qs, u"ismi"_qs, u"fio"_qs, u"klient"_qs,
          u"qarzdor"_qs, u"customer"_qs, u"client"_qs, u"name"_qs, u"клиент"_qs, u"имя"_qs, u"фио"_qs,
          u"покупатель"_qs, u"должник"_qs}},
        {ImportColumn::phone, {u"telefon"_qs, u"tel"_qs, u"telefon raqami"_qs, u"phone"_qs, u"телефон"_qs}},
        {ImportColumn::amount,
         {u"summa"_qs, u"qarz"_qs, u"qarz summasi"_qs, u"berilgan summa"_qs, u"miqdor"_qs, u"amount"_qs, u"sum"_qs,
          u"сумма"_qs, u"долг"_qs}},
        {ImportColumn::debtDate, {u"sana"_qs, u"sanasi"_qs, u"berilgan sana"_qs, u"date"_qs, u"дата"_qs}},
        {ImportColumn::dueDate,
         {u"muddat"_qs, u"muddati"_qs, u"qaytarish sanasi"_qs, u"qaytarish muddati"_qs, u"due"_qs, u"due date"_qs,
          u"срок"_qs, u"срок возврата"_qs}},
        {ImportColumn::kind, {u"turi"_qs, u"tur"_qs, u"kind"_qs, u"type"_qs, u"тип"_qs, u"вид"_qs}},
        {ImportColumn::description,
         {u"izoh"_qs, u"tavsif"_qs, u"description"_qs, u"note"_qs, u"comment"_qs, u"комментарий"_qs,
          u"примечание"_qs, u"описание"_qs}},
        {ImportColumn::status, {u"holat"_qs, u"holati"_qs, u"status"_qs, u"статус"_qs}},
    }};
    return table;
}

using ColumnMap = std::map<ImportColumn, int>;

std::optional<std::pair<int, ColumnMap>> findHeader(const SheetRows& rows) {
    const int scan = std::min<int>(10, int(rows.size()));
    for (int r = 0; r < scan; ++r) {
        ColumnMap map;
        const QStringList& row = rows[r];
        for (int i = 0; i < row.size(); ++i) {
            const QString cell = import_rules::normalise(row[i]);
            if (cell.isEmpty()) continue;
            for (const Keywords& k : keywordTable()) {
                if (!map.contains(k.column) && k.words.contains(cell)) {
                    map.emplace(k.column, i);
                    break;
                }
            }
        }
        if (map.contains(ImportColumn::customer) && map.contains(ImportColumn::amount)) return std::pair(r, map);
    }
    return std::nullopt;
}

QString cellOf(const QStringList& row, const ColumnMap& map, ImportColumn column) {
    const auto it = map.find(column);
    if (it == map.end() || it->second >= row.size()) return {};
    return sheet::trimWhite(row[it->second]);
}

}  // namespace

namespace import_rules {

QString normalise(const QString& text) {
    static const QRegularExpression parenthesised(QStringLiteral("\\([^\\n\\r]*?\\)"));
    QString s = text.toLower();
    if (s.contains(u'(')) s.remove(parenthesised);
    QString kept;
    kept.reserve(s.size());
    for (QChar c : std::as_const(s)) {
        if (isApostrophe(c)) continue;
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= 0x0430 && u <= 0x044F)
                          || u == 0x0451 || sheet::isWhite(u);
        kept += keep ? c : QChar(u' ');
    }
    return collapseWhite(kept);
}

}  // namespace import_rules

qint64 ImportPlan::total() const {
    qint64 sum = 0;
    for (const ImportRow& row : rows) sum += row.amount;
    return sum;
}

std::optional<qint64> parseImportAmount(const QString& text) {
    static const QRegularExpression units(QStringLiteral("so[\\x{2019}'\\x{02BB}`]?m|сум|uzs|sum"));
    static const QRegularExpression grouped(QStringLiteral("^[0-9]{1,3}([.,][0-9]{3})+$"));
    QString s = text.toLower();
    // Every unit has an "s" (Latin or Cyrillic): most cells are bare numbers.
    if (s.contains(u's') || s.contains(u'\u0441')) s.remove(units);
    QString compact;
    compact.reserve(s.size());
    // Read as const: a text with nothing to lower-case comes back shared,
    // and a loop that may write would copy it first.
    for (QChar c : std::as_const(s)) {
        if (!sheet::isWhite(c.unicode())) compact += c;
    }
    if (compact.isEmpty()) return std::nullopt;
    const bool hasPoint = compact.contains(u'.');
    const bool hasComma = compact.contains(u',');
    if ((hasPoint != hasComma) && grouped.match(compact).hasMatch()) {
        compact.remove(hasComma ? u',' : u'.');
        return Money::parse(compact);
    }
    if (hasPoint && hasComma) {
        const bool commaIsDecimal = compact.lastIndexOf(u',') > compact.lastIndexOf(u'.');
        compact.remove(commaIsDecimal ? u'.' : u',');
        compact.replace(u',', u'.');
    }
    return Money::parse(compact);
}

std::optional<QDate> parseImportDate(const QString& input) {
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    static const QRegularExpression isoDay(QStringLiteral("^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"));
    static const QRegularExpression localDay(
        QStringLiteral("^([0-9]{1,2})[./-]([0-9]{1,2})[./-]([0-9]{2,4})"));
    const QString text = sheet::trimWhite(input);
    if (text.isEmpty()) return std::nullopt;
    if (number.match(text).hasMatch()) {
        const double serial = text.toDouble();
        if (!std::isfinite(serial) || serial < 20000 || serial > 80000) return std::nullopt;
        return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
    }
    int year = 0, month = 0, day = 0;
    if (const auto m = isoDay.match(text); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else if (const auto m = localDay.match(text); m.hasMatch()) {
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        year = m.captured(3).toInt();
        if (year <= 99) year += 2000;
    } else {
        return std::nullopt;
    }
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

ImportPlan planImport(const SheetRows& rows) { return planImport(rows, Clock::today()); }

ImportPlan planImport(const SheetRows& rows, const QDate& today) {
    const auto header = findHeader(rows);
    if (!header) return {};
    const auto& [headerRow, map] = *header;
    ImportPlan plan;
    for (const auto& [column, index] : map) plan.columns.insert(column);
    plan.rows.reserve(rows.size() - headerRow - 1);

    // A file repeats its days, kinds and states row after row: each text is
    // read once.
    QHash<QString, std::optional<QDate>> dates;
    const auto dateOf = [&dates](const QString& text) {
        auto it = dates.constFind(text);
        if (it == dates.cend()) it = dates.insert(text, parseImportDate(text));
        return *it;
    };
    QHash<QString, QString> normalised;
    const auto normalisedOf = [&normalised](const QString& text) {
        if (text.isEmpty()) return QString();
        auto it = normalised.constFind(text);
        if (it == normalised.cend()) it = normalised.insert(text, import_rules::normalise(text));
        return *it;
    };

    qint64 total = 0;
    for (int r = headerRow + 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const int number = r + 1;
        const bool blank = std::all_of(row.begin(), row.end(), [](const QString& cell) {
            return std::all_of(cell.begin(), cell.end(), [](QChar c) { return sheet::isWhite(c.unicode()); });
        });
        if (blank) continue;
        const auto fail = [&](ImportProblem problem, std::optional<QString> value = std::nullopt) {
            plan.errors.append({number, problem, std::move(value)});
        };

        const QString status = normalisedOf(cellOf(row, map, ImportColumn::status));
        if (status.contains(u"bekor") || status.contains(u"отмен") || status == u"cancelled") {
            fail(ImportProblem::cancelled);
            continue;
        }
        const QString customer = cellOf(row, map, ImportColumn::customer);
        if (customer.isEmpty()) {
            fail(ImportProblem::noCustomer);
            continue;
        }
        const QString amountText = cellOf(row, map, ImportColumn::amount);
        const std::optional<qint64> amount = parseImportAmount(amountText);
        // An amount that would carry the file's total past what an amount
        // can hold is as bad as an unreadable one.
        qint64 newTotal = 0;
        if (!amount || (*amount > 0 && __builtin_add_overflow(total, *amount, &newTotal))) {
            fail(ImportProblem::badAmount, amountText.isEmpty() ? std::nullopt : std::optional(amountText));
            continue;
        }
        if (*amount <= 0) {
            fail(ImportProblem::nonPositiveAmount, amountText);
            continue;
        }
        const QString dateText = cellOf(row, map, ImportColumn::debtDate);
        QDate debtDate = today;
        if (!dateText.isEmpty()) {
            const auto parsed = dateOf(dateText);
            if (!parsed) {
                fail(ImportProblem::badDate, dateText);
                continue;
            }
            debtDate = *parsed;
        }
        const QString dueText = cellOf(row, map, ImportColumn::dueDate);
        std::optional<QDate> dueDate;
        if (!dueText.isEmpty()) {
            dueDate = dateOf(dueText);
            if (!dueDate) {
                fail(ImportProblem::badDate, dueText);
                continue;
            }
        }
        const QString kindText = normalisedOf(cellOf(row, map, ImportColumn::kind));
        const bool qemdo = kindText.contains(u"qemdo") || kindText.contains(u"товар") || kindText == u"goods";
        const QString phone = cellOf(row, map, ImportColumn::phone);
        const QString description = cellOf(row, map, ImportColumn::description);
        total = newTotal;
        plan.rows.append({collapseWhite(customer), phone.isEmpty() ? std::nullopt : std::optional(phone), *amount,
                          debtDate, dueDate, qemdo ? DebtKind::qemdo : DebtKind::qarz,
                          description.isEmpty() ? std::nullopt : std::optional(description)});
    }
    return plan;
}

}  // namespace borvik
