#include "data/import/import_plan.h"

#include "core/utils/clock.h"
#include "core/utils/column_bounds.h"
#include "core/utils/money.h"
#include "core/utils/phone.h"
#include "data/export/export_labels.h"
#include "data/import/import_writer.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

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

const std::array<Keywords, 10>& keywordTable() {
    static const std::array<Keywords, 10> table = {{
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
        // The app's own export's words, wherever a sheet has them.
        {ImportColumn::remaining, {u"qoldiq"_qs, u"остаток"_qs, u"remaining"_qs, u"left"_qs}},
        {ImportColumn::number, {u"raqam"_qs, u"номер"_qs, u"number"_qs}},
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

// The export's words for a paid debt and a cancelled one, in every
// language, as a status cell normalises.
struct SettledWords {
    QSet<QString> closed;
    QSet<QString> cancelled;
};

const SettledWords& settledWords() {
    static const SettledWords words = [] {
        SettledWords made;
        for (L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
            const ExportLabels labels = exportLabels(AppL10n(kind));
            made.closed.insert(import_rules::normalise(labels.statusLabel(DebtStatus::closed)));
            made.cancelled.insert(import_rules::normalise(labels.statusLabel(DebtStatus::cancelled)));
        }
        return made;
    }();
    return words;
}

}  // namespace

std::optional<qint64> parseDebtNumber(const QString& text) {
    static const QRegularExpression written(QStringLiteral("^[Nn]-?([0-9]{1,15})$"));
    const auto match = written.match(sheet::trimWhite(text));
    if (!match.hasMatch()) return std::nullopt;
    return match.captured(1).toLongLong();
}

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

std::optional<QString> importPhone(const std::optional<QString>& cell) {
    if (!cell) return std::nullopt;
    QString text = sheet::trimWhite(*cell);
    if (text.isEmpty()) return std::nullopt;
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?$"));
    if (text.contains(u'e', Qt::CaseInsensitive) && number.match(text).hasMatch()) {
        const double value = text.toDouble();
        // A phone has at most 15 digits; anything longer is no phone.
        if (std::isfinite(value) && std::fabs(value) < 1e15) text = QString::number(value, 'f', 0);
    }
    const QString digits = asciiDigits(text);
    if (digits.size() <= 8) return std::nullopt;
    return normalizePhone(digits);
}

}  // namespace import_rules

namespace {

// What makes a row the same debt as another of the file for the write: the
// customer it finds (a name and a phone), the amount, the day and the
// description.
struct RepeatKey {
    QString name;
    QString phone;
    qint64 amount;
    QDate day;
    QString description;
    bool operator==(const RepeatKey&) const = default;
};

size_t qHash(const RepeatKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.name, key.phone, key.amount, key.day, key.description);
}

// Calls `each` with every row the write makes a debt of.
template <class Each>
void forEachWrittenDebt(const QList<ImportRow>& rows, Each each) {
    QSet<RepeatKey> seen;
    seen.reserve(rows.size());
    for (const ImportRow& row : rows) {
        if (row.customerOnly) continue;
        const RepeatKey key{import_rules::nameKey(row.customerName),
                            import_rules::phoneKey(import_rules::importPhone(row.phone)), row.amount, row.debtDate,
                            row.description.value_or(QString())};
        const qsizetype before = seen.size();
        seen.insert(key);
        if (seen.size() != before) each(row);
    }
}

}  // namespace

qint64 ImportPlan::total() const {
    qint64 sum = 0;
    forEachWrittenDebt(rows, [&sum](const ImportRow& row) { sum += row.amount; });
    return sum;
}

int ImportPlan::debtCount() const {
    int count = 0;
    forEachWrittenDebt(rows, [&count](const ImportRow&) { ++count; });
    return count;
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

namespace {

// What one row of the table comes to before the file's running total is
// looked at: nothing (a blank row), a rejection, or a row with an amount
// above 0 that the total may still turn down.
struct RowOutcome {
    bool blank = false;
    std::optional<ImportError> error;
    std::optional<ImportRow> row;
    // With `row`, or with an error found after the amount was read: the
    // amount above 0 and its cell.
    std::optional<qint64> amount;
    QString amountText;
};

// Checks the rows `from` up to `to` (indices into `rows`); each part of a
// file is checked on its own, so parts can run side by side.
class RowChecker {
public:
    RowChecker(const ColumnMap& map, const QDate& today) : m_map(map), m_today(today) {}

    RowOutcome check(const QStringList& row, int number) {
        RowOutcome out;
        out.blank = std::all_of(row.begin(), row.end(), [](const QString& cell) {
            return std::all_of(cell.begin(), cell.end(), [](QChar c) { return sheet::isWhite(c.unicode()); });
        });
        if (out.blank) return out;
        const auto fail = [&](ImportProblem problem, std::optional<QString> value = std::nullopt) {
            out.error = ImportError{number, problem, std::move(value)};
            return out;
        };

        const QString status = normalisedOf(cellOf(row, m_map, ImportColumn::status));
        if (status.contains(u"bekor") || status.contains(u"отмен") || status == u"cancelled" ||
            settledWords().cancelled.contains(status)) {
            return fail(ImportProblem::cancelled);
        }
        if (settledWords().closed.contains(status)) return fail(ImportProblem::closed);
        const QString customer = cellOf(row, m_map, ImportColumn::customer);
        if (customer.isEmpty()) return fail(ImportProblem::noCustomer);
        // A customer the ledger could not store is refused on its row here,
        // rather than failing the whole write.
        const QString name = collapsedOf(customer);
        if (name.size() > import_rules::maxNameChars()) return fail(ImportProblem::nameTooLong);
        const QString phone = cellOf(row, m_map, ImportColumn::phone);
        if (!phone.isEmpty()) {
            const std::optional<QString> stored = phoneOf(phone);
            if (stored && stored->size() - 1 > import_rules::maxPhoneDigits()) {
                return fail(ImportProblem::phoneTooLong, phone);
            }
        }
        // A sheet that gives what is left of each debt beside its amount (the
        // app's own export) owes what is left.
        const bool leftGiven = m_map.contains(ImportColumn::remaining);
        const QString amountText = cellOf(row, m_map, leftGiven ? ImportColumn::remaining : ImportColumn::amount);
        const std::optional<qint64> amount = amountOf(amountText);
        if (leftGiven && amount && *amount <= 0) return fail(ImportProblem::closed);
        if (!amount) {
            return fail(ImportProblem::badAmount, amountText.isEmpty() ? std::nullopt : std::optional(amountText));
        }
        if (*amount <= 0) return fail(ImportProblem::nonPositiveAmount, amountText);
        // Above what the shop's service takes: as unusable as unreadable.
        if (*amount > bounds::kMaxAmount) return fail(ImportProblem::badAmount, amountText);
        out.amount = amount;
        out.amountText = amountText;

        const QString dateText = cellOf(row, m_map, ImportColumn::debtDate);
        QDate debtDate = m_today;
        if (!dateText.isEmpty()) {
            const auto parsed = dateOf(dateText);
            if (!parsed) return fail(ImportProblem::badDate, dateText);
            debtDate = *parsed;
        }
        const QString dueText = cellOf(row, m_map, ImportColumn::dueDate);
        std::optional<QDate> dueDate;
        if (!dueText.isEmpty()) {
            dueDate = dateOf(dueText);
            if (!dueDate) return fail(ImportProblem::badDate, dueText);
        }
        const QString kindText = normalisedOf(cellOf(row, m_map, ImportColumn::kind));
        // "nasiya" is the word the Uzbek texts show for a credit; files
        // written before it say "qemdo".
        // "Credit" is the English texts' word for goods to pay later (and the
        // sample file's): a loan is "Loan".
        const bool qemdo = kindText.contains(u"qemdo") || kindText.contains(u"nasiya") || kindText.contains(u"товар") ||
                           kindText == u"goods" || kindText == u"credit";
        const QString description = cellOf(row, m_map, ImportColumn::description);
        out.row = ImportRow{name, phone.isEmpty() ? std::nullopt : std::optional(phone), *amount,
                            debtDate, dueDate, qemdo ? DebtKind::qemdo : DebtKind::qarz,
                            description.isEmpty() ? std::nullopt : std::optional(description)};
        if (leftGiven) {
            const std::optional<qint64> full = amountOf(cellOf(row, m_map, ImportColumn::amount));
            if (full && *full >= *amount) out.row->fullAmount = full;
        }
        if (m_map.contains(ImportColumn::number)) out.row->number = parseDebtNumber(cellOf(row, m_map, ImportColumn::number));
        return out;
    }

private:
    // A file repeats its customers row after row, often as one shared
    // string: a name that collapsing changes is collapsed once per text the
    // table holds, and its rows share the result. Keyed by where the text
    // lies, so that a long text is not read again to find its key; the
    // table outlives the checker.
    QString collapsedOf(const QString& text) { return memoByPlace(m_collapsed, text, collapseWhite); }
    // A file repeats its phones, days, kinds and states row after row: each
    // text is read once. A long text (one that a hostile file repeats as a
    // shared string) is known by where it lies, so that it is not read
    // again to find it.
    std::optional<QString> phoneOf(const QString& text) {
        return memo(m_phones, m_longPhones, text, [](const QString& cell) { return import_rules::importPhone(cell); });
    }
    std::optional<QDate> dateOf(const QString& text) { return memo(m_dates, m_longDates, text, parseImportDate); }
    QString normalisedOf(const QString& text) {
        if (text.isEmpty()) return QString();
        return memo(m_normalised, m_longNormalised, text, import_rules::normalise);
    }
    std::optional<qint64> amountOf(const QString& text) {
        if (text.size() <= kLongText) return parseImportAmount(text);
        return memoByPlace(m_longAmounts, text, parseImportAmount);
    }

    static constexpr qsizetype kLongText = 64;
    using Place = std::pair<const QChar*, qsizetype>;
    template <class Value, class Make>
    static Value memo(QHash<QString, Value>& byText, QHash<Place, Value>& byPlace, const QString& text, Make make) {
        if (text.size() <= kLongText) {
            auto it = byText.constFind(text);
            if (it == byText.cend()) it = byText.insert(text, make(text));
            return *it;
        }
        return memoByPlace(byPlace, text, make);
    }
    template <class Value, class Make>
    static Value memoByPlace(QHash<Place, Value>& byPlace, const QString& text, Make make) {
        const Place place(text.constData(), text.size());
        auto it = byPlace.constFind(place);
        if (it == byPlace.cend()) it = byPlace.insert(place, make(text));
        return *it;
    }

    const ColumnMap& m_map;
    const QDate m_today;
    QHash<QString, std::optional<QDate>> m_dates;
    QHash<QString, QString> m_normalised;
    QHash<Place, std::optional<QDate>> m_longDates;
    QHash<Place, QString> m_longNormalised;
    QHash<Place, std::optional<qint64>> m_longAmounts;
    QHash<Place, QString> m_collapsed;
    QHash<QString, std::optional<QString>> m_phones;
    QHash<Place, std::optional<QString>> m_longPhones;
};

// Rows per part of a long file checked side by side.
constexpr int kPlanPartRows = 2048;

}  // namespace

ImportPlan planImport(const SheetRows& rows, const QDate& today, const std::atomic<bool>* cancel) {
    ImportPlan plan;
    if (!planImportInto(plan, rows, today, cancel)) return {};
    return plan;
}

bool planImportInto(ImportPlan& plan, const SheetRows& rows, const QDate& today, const std::atomic<bool>* cancel) {
    const auto header = findHeader(rows);
    if (!header) return false;
    // Named apart rather than bound as a pair: the lambdas below capture them,
    // which some compilers refuse for structured bindings.
    const auto headerRow = header->first;
    const auto& map = header->second;
    for (const auto& [column, index] : map) plan.columns.insert(column);
    const int first = headerRow + 1;
    const int count = std::max(0, int(rows.size()) - first);
    plan.rows.reserve(plan.rows.size() + count);
    plan.rowNumbers.reserve(plan.rowNumbers.size() + count);

    // Every row is checked on its own, the parts of a long file on the cores
    // side by side; only the file's running total needs the rows in order.
    // The parts go by groups, one part a core, each group taken into the plan
    // before the next is checked: what the checks come to is held for a
    // group's rows, not for the whole file's.
    const int groupRows = kPlanPartRows * std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    std::vector<RowOutcome> outcomes;
    int groupFrom = 0;
    const auto checkPart = [&](int from) {
        RowChecker checker(map, today);
        const int to = std::min({from + kPlanPartRows, groupFrom + groupRows, count});
        for (int i = from; i < to; ++i) {
            outcomes[size_t(i - groupFrom)] = checker.check(rows[first + i], first + i + 1);
        }
    };

    // An amount that would carry the file's total past what an amount can
    // hold is refused as such; the total counts only the rows taken, and this
    // check comes before those of the dates.
    qint64 total = 0;
    // Parts checked side by side each collapse a repeated name once; the
    // rows of the whole file then share one text per name.
    QSet<QString> names;
    for (int i = 0; i < count; ++i) {
        if (i == groupFrom + int(outcomes.size()) || outcomes.empty()) {
            // Between groups: a stop is seen within a group's time.
            if (cancel && cancel->load()) throw ImportCancelled();
            groupFrom = i;
            const int groupTo = std::min(count, groupFrom + groupRows);
            outcomes.assign(size_t(groupTo - groupFrom), RowOutcome());
            if (groupTo - groupFrom <= kPlanPartRows) {
                checkPart(groupFrom);
            } else {
                std::vector<int> parts;
                for (int from = groupFrom; from < groupTo; from += kPlanPartRows) parts.push_back(from);
                QtConcurrent::blockingMap(parts, checkPart);
            }
        }
        RowOutcome& out = outcomes[size_t(i - groupFrom)];
        if (out.blank) continue;
        qint64 newTotal = 0;
        if (out.amount && __builtin_add_overflow(total, *out.amount, &newTotal)) {
            plan.errors.append({first + i + 1, ImportProblem::totalTooLarge,
                                out.amountText.isEmpty() ? std::nullopt : std::optional(out.amountText)});
        } else if (out.error) {
            plan.errors.append(std::move(*out.error));
        } else {
            total = newTotal;
            QString& name = out.row->customerName;
            if (const auto seen = names.constFind(name); seen != names.cend()) name = *seen;
            else names.insert(name);
            plan.rows.append(std::move(*out.row));
            plan.rowNumbers.append(first + i + 1);
        }
    }
    return true;
}

namespace import_rules {

QString phoneKey(const std::optional<QString>& phone) {
    if (!phone) return {};
    const QString digits = asciiDigits(*phone);
    return digits.size() > 8 ? digits.right(9) : QString();
}

QString nameKey(const QString& name) {
    QString s = name.toLower();
    QString kept;
    kept.reserve(s.size());
    bool inRun = false;
    for (QChar c : std::as_const(s)) {
        const char16_t u = c.unicode();
        if (u == 0x2019 || u == 0x2018 || u == 0x02BB || u == 0x02BC || u == u'`' || u == u'\'') continue;
        if (sheet::isWhite(u)) {
            inRun = true;
            continue;
        }
        if (inRun && !kept.isEmpty()) kept += u' ';
        inRun = false;
        kept += c;
    }
    return kept;
}

}  // namespace import_rules

}  // namespace borvik
