/*
 * Lays out a shop's ledger as a workbook of four sheets and makes the slugs used in file names.
 * Each sheet has a header function and a row function whose columns must stay in the same order,
 * since cells are matched to headers by position alone. LedgerExcel::build takes its rows from a
 * bundle in memory, while write reads them from the database, passing debts and payments on one at
 * a time. writeFile runs write inside readAside, on a file it opens there.
 */
#include "data/export/ledger_export.h"

#include "data/export/xlsx_writer.h"
#include "data/local/aside_read.h"
#include "data/local/connection.h"
#include "data/repositories/local_report_repository.h"

#include <QBuffer>
#include <QFile>

#include <array>
#include <stdexcept>

namespace borvik {

namespace {

// Amounts are whole hundredths: 1234550 tiyin becomes 12345.5 in the cell. The division happens
// only here, on the way out, so sums elsewhere in whole tiyin are not rounded.
XlsxCell money(qint64 tiyin) { return XlsxCell::real(double(tiyin) / 100.0); }

// A missing text and an empty one both give an empty cell, which the writer leaves out of the row.
XlsxCell optText(const std::optional<QString>& text) { return XlsxCell::textOrEmpty(text.value_or(QString())); }

QStringList customersHeader(const ExportLabels& l) {
    return {l.name, l.phone, l.address, l.balance, l.lastCredit, l.lastPayment, l.tags, l.archived, l.note};
}
QStringList debtsHeader(const ExportLabels& l) {
    // The customer's phone comes last: a reader of the nine columns before it
    // reads a newer file as it did.
    return {l.number, l.date,   l.customer, l.amount,      l.remaining,
            l.status, l.type,   l.dueDate,  l.description, l.phone};
}
QStringList paymentsHeader(const ExportLabels& l) { return {l.date, l.customer, l.amount, l.method, l.note}; }
QStringList debtorsHeader(const ExportLabels& l) { return {l.name, l.phone, l.debt, l.daysOverdue, l.lastPayment}; }

// The array size fixes the number of columns but not their order: a column moved here must be
// moved in customersHeader too, or values land under the wrong title.
std::array<XlsxCell, 9> customerRow(const ExportCustomer& e, const ExportLabels& l) {
    const Customer& c = e.customer;
    return {XlsxCell::text(c.fullName),
            optText(c.phone),
            optText(c.address),
            money(e.balance),
            XlsxCell::dayOrEmpty(e.lastDebtDay),
            XlsxCell::dayOrEmpty(e.lastPaymentDay),
            XlsxCell::textOrEmpty(c.tags.join(QStringLiteral(", "))),
            XlsxCell::text(c.isArchived ? l.yes : l.no),
            optText(c.note)};
}

std::array<XlsxCell, 10> debtRow(const ExportDebt& e, const ExportLabels& l) {
    const Debt& d = e.debt;
    // The number is padded to six digits, so 42 becomes "N-000042"; a longer one is kept whole. A
    // debt without a number gets an empty cell.
    return {d.number ? XlsxCell::text(QStringLiteral("N-%1").arg(*d.number, 6, 10, QLatin1Char('0'))) : XlsxCell(),
            XlsxCell::dayOrEmpty(d.debtDate),
            XlsxCell::text(e.customerName),
            money(d.amount),
            money(d.remaining),
            XlsxCell::text(l.statusLabel(d.status)),
            XlsxCell::text(l.kindLabel(d.kind)),
            XlsxCell::dayOrEmpty(d.dueDate),
            optText(d.description),
            optText(e.customerPhone)};
}

std::array<XlsxCell, 5> paymentRow(const ExportPayment& e, const ExportLabels& l) {
    const Payment& p = e.payment;
    return {XlsxCell::dayOrEmpty(p.paymentDate), XlsxCell::text(e.customerName), money(p.amount),
            XlsxCell::text(l.methodLabel(p.method)), optText(p.note)};
}

std::array<XlsxCell, 5> debtorRow(const DebtorRow& d) {
    return {XlsxCell::text(d.customer.fullName), optText(d.customer.phone), money(d.balance),
            XlsxCell::integer(d.overdueDays), XlsxCell::dayOrEmpty(d.lastPaymentDay)};
}

// The writer names its sheets by position, so this order must be the one in which build and write
// begin them.
QStringList sheetNames(const ExportLabels& l) {
    return {l.customersSheet, l.debtsSheet, l.paymentsSheet, l.debtorsSheet};
}

// Rows marked as deleted do not count. Both halves use ?1, so the shop id is bound once.
const char* const kAnyDebtOrPaymentSql = R"(
SELECT EXISTS(SELECT 1 FROM debts WHERE shop_id = ?1 AND deleted_at IS NULL)
    OR EXISTS(SELECT 1 FROM payments WHERE shop_id = ?1 AND deleted_at IS NULL))";

}  // namespace

// Only a-z and 0-9 survive. Apostrophes are removed before the loop so that they do not count as a
// gap: "Bob's  Shop!" gives "bobs-shop", not "bob-s-shop". Text without a Latin letter or digit
// gives an empty slug, which callers must expect.
QString fileNameSlug(const QString& text) {
    QString lowered = text.toLower();
    lowered.remove(QChar(0x2019));
    lowered.remove(u'\'');
    lowered.remove(u'`');
    QString slug;
    bool pendingDash = false;
    for (QChar c : lowered) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            // The dash is written only when another kept character follows, and not at the start.
            // That joins a run of gaps into one dash and leaves none at either end.
            if (pendingDash && !slug.isEmpty()) slug += u'-';
            pendingDash = false;
            slug += c;
        } else {
            pendingDash = true;
        }
    }
    return slug;
}

namespace {

// Cyrillic letters (Russian and Uzbek) in the Uzbek Latin alphabet's
// spelling, apostrophes left out; а is U+0430 and я U+044F.
const char* const kCyrillicLower[] = {"a", "b", "v", "g", "d", "e", "j", "z", "i", "y", "k", "l", "m", "n", "o", "p",
                                      "r", "s", "t", "u", "f", "x", "ts", "ch", "sh", "sh", "", "y", "", "e", "yu",
                                      "ya"};

// Expects a lower-case character, as the table and the cases below cover small letters only;
// latinSlug lowers the text first.
QString latinOf(QChar c) {
    const char16_t u = c.unicode();
    // The index is the distance from U+0430: ш is U+0448, so entry 24, "sh". The hard and soft
    // signs have empty entries and vanish without leaving a gap.
    if (u >= 0x0430 && u <= 0x044F) return QString::fromLatin1(kCyrillicLower[u - 0x0430]);
    switch (u) {
    case 0x0451: return QStringLiteral("yo");  // ё
    case 0x045E: return QStringLiteral("o");   // ў
    case 0x049B: return QStringLiteral("q");   // қ
    case 0x0493: return QStringLiteral("g");   // ғ
    case 0x04B3: return QStringLiteral("h");   // ҳ
    case 0x0454: return QStringLiteral("ye");  // є
    case 0x0456: return QStringLiteral("i");   // і
    default: break;
    }
    // A Latin letter with an accent keeps its letter.
    const QString plain = QString(c).normalized(QString::NormalizationForm_KD);
    // Decomposition splits é into "e" and a combining accent, and only the ASCII part is kept.
    QString kept;
    for (QChar part : plain) {
        if (part.unicode() < 0x80) kept += part;
    }
    // A character with no ASCII part comes back as it was, and fileNameSlug then treats it as a
    // gap.
    return kept.isEmpty() ? QString(c) : kept;
}

}  // namespace

// Turns the text into Latin letters one character at a time and leaves the gaps and dashes to
// fileNameSlug. "Тўхтаев" becomes "toxtayev": the е follows а, a vowel, so it is written "ye".
QString latinSlug(const QString& text) {
    static const QString kCyrillicVowels = QStringLiteral("аеёиоуыэюяў");
    QString latin;
    // Starts as the null character, which is not a letter, so an е at the very beginning counts as
    // the start of a word. Skipped apostrophes do not change it: the next letter is judged by the
    // one before the sign.
    QChar before;
    for (QChar c : text.toLower()) {
        const char16_t u = c.unicode();
        // ’ ‘ ʻ ʼ ' `: the sign of o‘, g‘ and of a glottal stop, never a gap.
        if (u == 0x2019 || u == 0x2018 || u == 0x02BB || u == 0x02BC || u == u'\'' || u == u'`') continue;
        // е is "ye" where a word starts and after a vowel (Евгений, Тўхтаев).
        const bool ye = u == 0x0435 && (!before.isLetter() || kCyrillicVowels.contains(before));
        latin += ye ? QStringLiteral("ye") : latinOf(c);
        before = c;
    }
    return fileNameSlug(latin);
}

QString exportFileName(const QString& shopName, const QDate& today) {
    const QString slug = fileNameSlug(shopName);
    QString name = QStringLiteral("borvik");
    if (!slug.isEmpty()) name += u'-' + slug;
    // The dash before the date belongs to the format, so an invalid date, which prints as an empty
    // string, takes its dash with it.
    return name + today.toString(QStringLiteral("-yyyy-MM-dd")) + QStringLiteral(".xlsx");
}

QByteArray LedgerExcel::build(const ExportBundle& bundle, const ExportLabels& labels) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Must be open before the writer is made, because the writer's constructor already writes to
    // it.
    buffer.open(QIODevice::WriteOnly);
    // Unlike write, this does not ask whether there is anything to export: an empty bundle gives
    // four sheets with only their headers.
    XlsxStreamWriter out(&buffer, sheetNames(labels));
    out.beginSheet(customersHeader(labels));
    for (const ExportCustomer& c : bundle.customers) out.addRow(customerRow(c, labels));
    out.endSheet();
    out.beginSheet(debtsHeader(labels));
    for (const ExportDebt& d : bundle.debts) out.addRow(debtRow(d, labels));
    out.endSheet();
    out.beginSheet(paymentsHeader(labels));
    for (const ExportPayment& p : bundle.payments) out.addRow(paymentRow(p, labels));
    out.endSheet();
    out.beginSheet(debtorsHeader(labels));
    for (const DebtorRow& d : bundle.debtors) out.addRow(debtorRow(d));
    out.endSheet();
    out.finish();
    return bytes;
}

bool LedgerExcel::write(Connection& c, const QString& shopId, const QDate& today, const ExportLabels& labels,
                        QIODevice* device) {
    // Customers and debtors are one row per customer: a few thousand at
    // most, and the customers are sorted by balance, so they are read whole.
    const QList<ExportCustomer> customers = LocalReportRepository::exportCustomers(c, shopId);
    // A shop without customers to list may still have debts or payments, and those alone are worth
    // a workbook. The check has to come before the writer is made, whose constructor would already
    // put bytes on the device.
    if (customers.isEmpty()) {
        bool any = false;
        c.forEachRow(QString::fromUtf8(kAnyDebtOrPaymentSql), {shopId},
                     [&](const RowView& row) { any = row.integer(0) != 0; });
        if (!any) return false;
    }
    XlsxStreamWriter out(device, sheetNames(labels));
    out.beginSheet(customersHeader(labels));
    for (const ExportCustomer& customer : customers) out.addRow(customerRow(customer, labels));
    out.endSheet();
    out.beginSheet(debtsHeader(labels));
    // Each debt is turned into a row inside the callback and not kept afterwards; the payments
    // below go the same way.
    LocalReportRepository::forEachExportDebt(c, shopId, -1,
                                             [&](const ExportDebt& d) { out.addRow(debtRow(d, labels)); });
    out.endSheet();
    out.beginSheet(paymentsHeader(labels));
    LocalReportRepository::forEachExportPayment(c, shopId, -1,
                                                [&](const ExportPayment& p) { out.addRow(paymentRow(p, labels)); });
    out.endSheet();
    out.beginSheet(debtorsHeader(labels));
    for (const DebtorRow& d : LocalReportRepository::debtors(c, shopId, -1, today)) out.addRow(debtorRow(d));
    out.endSheet();
    out.finish();
    return true;
}

// The work may outlast this call, so the lambda copies the shop id, date, labels and path instead
// of referring to the caller's.
QFuture<bool> LedgerExcel::writeFile(AppDatabase& db, const QString& shopId, const QDate& today,
                                     const ExportLabels& labels, const QString& path) {
    // One snapshot: the four sheets agree, and the rows stream into the file
    // without being held.
    return readAside(db, [shopId, today, labels, path](Connection& c) {
        QFile file(path);
        // The permissions given to open apply only to a file it creates. One that already exists
        // keeps its own, so they are set again before any ledger row is written.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            throw std::runtime_error(file.errorString().toStdString());
        }
        const bool wrote = write(c, shopId, today, labels, &file);
        // QFile buffers its writes, so a full disk may show only here. Without this check a
        // truncated workbook could be reported as written.
        if (wrote && !file.flush()) throw std::runtime_error(file.errorString().toStdString());
        return wrote;
    });
}

}  // namespace borvik
