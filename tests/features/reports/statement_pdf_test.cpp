/*
 * Checks reconciliation statements by building real PDFs and reading them back with command-line
 * tools, so the assertions see the finished document. statement() makes the data, writePdf() saves
 * the built PDF in the fixture's temporary directory, and pagesOf() extracts its text page by
 * page. Other tests cover character replacement without a PDF, the embedded fonts, and page images
 * drawn for the screen. The tools pdftotext and pdffonts must be startable by name.
 */
#include "features/reports/statement_pdf.h"

#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QtMath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace borvik {
namespace {

// The title is in mixed case on purpose for the assertions: page one must show it in capitals and
// later pages as written here. `credit` and `kindQemdo` share one text, so finding "Credit" alone
// does not tell which was printed.
StatementLabels englishLabels() {
    StatementLabels l;
    l.title = QStringLiteral("Reconciliation statement");
    l.customer = QStringLiteral("Customer");
    l.phone = QStringLiteral("Phone");
    l.period = QStringLiteral("Period");
    l.opening = QStringLiteral("Opening balance");
    l.closing = QStringLiteral("Closing balance");
    l.date = QStringLiteral("Date");
    l.note = QStringLiteral("Note");
    l.credit = QStringLiteral("Credit");
    l.payment = QStringLiteral("Payment");
    l.kindQemdo = QStringLiteral("Credit");
    l.kindQarz = QStringLiteral("Loan");
    l.balance = QStringLiteral("Balance");
    l.total = QStringLiteral("Total");
    l.owes = QStringLiteral("Customer owes the shop");
    l.prepaid = QStringLiteral("Shop owes the customer — prepayment");
    l.settled = QStringLiteral("Fully settled");
    l.ownerSignature = QStringLiteral("Shop owner (signature)");
    l.customerSignature = QStringLiteral("Customer (signature)");
    l.generated = QStringLiteral("Generated");
    l.empty = QStringLiteral("No activity in this period");
    l.currency = QStringLiteral("so'm");
    // Takes the page as the footer shows it, counted from 1: (1, 3) gives "1 / 3".
    l.pageOf = [](int page, int pages) { return QStringLiteral("%1 / %2").arg(page).arg(pages); };
    return l;
}

class StatementPdfTest : public ::testing::Test {
protected:
    // The fonts folder is set before each test body, so no test depends on another having run. A
    // failed ASSERT here skips the body, which could not write its file anyway.
    void SetUp() override {
        StatementPdf::setFontsDir(QStringLiteral(BORVIK_ASSETS_DIR "/fonts"));
        ASSERT_TRUE(m_dir.isValid());
    }

    // The statement written to a file; its path.
    QString writePdf(const CustomerStatement& statement, const QString& shopName = QStringLiteral("Baraka")) {
        const QByteArray pdf = StatementPdf::build([](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); },
                                                   [](const QDateTime& t) {
                                                       return t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
                                                   },
                                                   englishLabels(), shopName, statement);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        // One fixed name: a second call in the same test overwrites the first PDF, so read a file
        // before building the next.
        const QString path = m_dir.filePath(QStringLiteral("statement.pdf"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pdf);
        file.close();
        return path;
    }
    // Runs the program directly, without a shell, so arguments need no quoting. Only standard
    // output is returned; a program that cannot start or runs over 30 seconds fails the test and
    // leaves the text short or empty.
    static QString outputOf(const QString& program, const QStringList& arguments) {
        QProcess p;
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    // The document's text as pdftotext extracts it, pages split by form feeds.
    QStringList pagesOf(const CustomerStatement& statement, const QString& shopName = QStringLiteral("Baraka")) {
        const QString path = writePdf(statement, shopName);
        // `-layout` keeps columns side by side, so a table row stays on one line for the patterns;
        // the final "-" sends the text to standard output.
        QString text = outputOf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        QStringList pages = text.split(QChar(u'\f'));
        // A form feed also ends the last page: "A\fB\f" splits into "A", "B" and "", and the empty
        // tail is no page. Just one part is dropped, so a blank page the PDF really has still
        // counts.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
        return pages;
    }

    // Rows alternate debt and payment, starting with a debt. Amounts are in hundredths: 1500000
    // prints as 15 000. From an opening of 0, the balances run 1500000, 1000000, 2500000. A
    // positive balance is owed by the customer, a negative one is a prepayment.
    static CustomerStatement statement(int rows, qint64 opening, bool phone = true) {
        CustomerStatement s;
        s.customer.fullName = QStringLiteral("Ali Valiyev");
        if (phone) s.customer.phone = QStringLiteral("+998901234567");
        s.from = QDate(2024, 3, 1);
        s.to = QDate(2024, 3, 31);
        s.opening = opening;
        s.generatedAt = QDateTime(QDate(2024, 4, 2), QTime(9, 5));
        qint64 balance = opening;
        for (int i = 0; i < rows; ++i) {
            StatementRow r;
            // Wraps after 30 rows to stay inside March, so longer statements are not in date
            // order: row 30 is on 1 March again.
            r.day = s.from.addDays(i % 30);
            if (i % 2 == 0) {
                r.debit = 1500000;
                r.debtNumber = 42 + i;
                // Debts alternate in kind: row 0 is number 42, qemdo, with a note; row 2 is number
                // 44, qarz, without one. Tests look for both by number.
                r.debtKind = i % 4 == 0 ? DebtKind::qemdo : DebtKind::qarz;
                if (i % 4 == 0) r.note = QStringLiteral("rice");
            } else {
                r.credit = 500000;
                r.note = QStringLiteral("cash");
            }
            balance += r.debit - r.credit;
            r.balance = balance;
            s.rows.append(r);
        }
        return s;
    }

    QTemporaryDir m_dir;
    // Enough rows to fill two pages and start a third.
    const int m_threePages = 70;
};

// Calls printable() directly with the font, so it needs neither the fixture nor the PDF tools.
// Several code points can shrink to one square: a thumb with its skin tone, or a family of three
// joined pictures.
TEST(StatementPrintableTest, WhatInterCannotDrawIsReplacedVisibly) {
    const QRawFont inter(QStringLiteral(BORVIK_ASSETS_DIR "/fonts/Inter-400.ttf"), 10);
    ASSERT_TRUE(inter.isValid());
    const struct {
        const char* name;
        QString text;
        QString printed;
    } cases[] = {
        {"lettersOfTheThreeLanguages", QStringLiteral("Ўткир Ғулом o‘g‘li, Щука ё"), QStringLiteral("Ўткир Ғулом o‘g‘li, Щука ё")},
        {"heavyCheckByInters", QStringLiteral("paid ✔"), QStringLiteral("paid ✓")},
        {"crossByInters", QStringLiteral("❌ returned"), QStringLiteral("✗ returned")},
        {"emojiByOneSquare", QStringLiteral("rice 😀!"), QStringLiteral("rice □!")},
        {"skinToneGoesWithItsPicture", QStringLiteral("👍🏽 ok"), QStringLiteral("□ ok")},
        {"joinedPicturesAreOne", QStringLiteral("👨‍👩‍👧 family"), QStringLiteral("□ family")},
        {"invisibleSelectorDropped", QStringLiteral("1\uFE0F\u20E3 box ✔\uFE0F"), QStringLiteral("1 box ✓")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatementPdf::printable(c.text, inter), c.printed) << c.name;
    }
}

// Puts characters the font lacks into the shop name, the customer name and a note, since each
// reaches the page separately. One that slipped through could pull in a fallback font, which the
// font table would list.
TEST_F(StatementPdfTest, OnlyTheBundledFontIsEmbeddedWhateverTheNotesHold) {
    CustomerStatement s = statement(2, 0);
    s.customer.fullName = QStringLiteral("Ali 😀 Valiyev");
    s.rows[1].note = QStringLiteral("paid ✔ 👍🏽");
    const QString path = writePdf(s, QStringLiteral("Baraka 🛒"));
    const QString fonts = outputOf(QStringLiteral("pdffonts"), {path});
    // Its table: two header lines, then one line a font.
    const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    // Without this, an empty table would let the loop below pass with nothing checked.
    ASSERT_FALSE(lines.isEmpty()) << fonts.toStdString();
    for (const QString& line : lines) EXPECT_TRUE(line.contains(QStringLiteral("Inter"))) << line.toStdString();
    const QString text = outputOf(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Baraka □"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ali □ Valiyev")));
    EXPECT_TRUE(text.contains(QStringLiteral("paid ✓ □")));
}

// No rows, a negative opening and no phone: the optional parts must vanish while the balances
// stay.
TEST_F(StatementPdfTest, EmptyPeriodWithAnAdvance) {
    const QStringList pages = pagesOf(statement(0, -5000000, false));
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    EXPECT_TRUE(page.contains(QStringLiteral("RECONCILIATION STATEMENT")));
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Period: +01.03.2024 — 31.03.2024"))));
    EXPECT_FALSE(page.contains(QStringLiteral("Phone:"))) << "no phone, no phone field";
    EXPECT_TRUE(page.contains(QStringLiteral("-50 000 so'm"))) << "the opening keeps its sign";
    EXPECT_TRUE(page.contains(QStringLiteral("No activity in this period")));
    EXPECT_FALSE(page.contains(QStringLiteral("Total"))) << "no table at all";
    // The pattern allows only spaces before the amount, so a minus sign would fail it: the closing
    // is printed unsigned and the wording below says who owes.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Closing balance +50 000 so'm"))));
    EXPECT_TRUE(page.contains(QStringLiteral("Shop owes the customer — prepayment")));
    // Spaces around the slash are optional because text extraction may drop them.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Generated: 02.04.2024 09:05 +1 ?/ ?1"))));
}

TEST_F(StatementPdfTest, RowsFlowOverPagesWithHeadersAndFooters) {
    const QStringList pages = pagesOf(statement(m_threePages, 0));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Baraka")));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Phone: +\\+998 90 123 45 67"))));
    // Each row says what it is: a debt its number and kind, a payment that
    // it is one, then its own note.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("N-000042 +Credit · rice +15 000 +15 000"))));
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("N-000044 +Loan +15 000 +25 000"))))
        << "a number without a note stands with its kind alone";
    EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Payment · cash +5 000 +10 000"))));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Date"))) << "table header on page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QRegularExpression(QStringLiteral("Generated: 02.04.2024 09:05 +%1 ?/ ?3").arg(i + 1))))
            << "footer with date, time and page on page " << i + 1;
        // The comparison is case-sensitive, which is what tells the running heading of later pages
        // from the capitals of page one.
        if (i > 0) {
            EXPECT_TRUE(pages[i].contains(QStringLiteral("Reconciliation statement — Ali Valiyev")));
            EXPECT_FALSE(pages[i].contains(QStringLiteral("RECONCILIATION STATEMENT")));
        }
    }
    // Even rows are debts, so an odd count has one debt more than payments. With 70 rows there are
    // 35 of each: 52500000 and 17500000. The opening is 0, so their difference, 35000000, is also
    // the closing balance.
    const qint64 debits = qint64((m_threePages + 1) / 2) * 1500000;
    const qint64 credits = qint64(m_threePages / 2) * 500000;
    EXPECT_TRUE(pages[2].contains(QRegularExpression(QStringLiteral("Total +%1 +%2 +%3")
                                                         .arg(Money::format(debits), Money::format(credits),
                                                              Money::format(debits - credits)))));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Customer owes the shop")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Customer (signature)")));
}

// Compares the screen images with the PDF by page count and size, and checks that something is
// drawn, not the exact pixels.
TEST_F(StatementPdfTest, PagesDrawnForTheScreenAreThePdfsPages) {
    const CustomerStatement threePages = statement(m_threePages, 0);
    const auto render = [&](int first, int count) {
        return StatementPdf::renderPages([](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); },
                                         [](const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy HH:mm")); },
                                         englishLabels(), QStringLiteral("Baraka"), threePages, 1.5, first, count);
    };
    // The size is in points, so it takes the same 1.5 scale as render(). Rounding up must match
    // the renderer's, or the size check fails.
    const QSizeF a4 = StatementPdf::pageSizePoints();
    QImage blank(qCeil(a4.width() * 1.5), qCeil(a4.height() * 1.5), QImage::Format_RGB32);
    blank.fill(Qt::white);

    // Pages count from 0 here: four are asked for from index 2, but of three pages only the last
    // remains.
    const StatementPdf::PageImages last = render(2, 4);
    EXPECT_EQ(last.pageCount, pagesOf(threePages).size());
    EXPECT_EQ(last.firstPage, 2);
    ASSERT_EQ(last.images.size(), 1) << "only the pages that exist";
    EXPECT_EQ(last.images[0].size(), blank.size());
    EXPECT_NE(last.images[0].convertToFormat(QImage::Format_RGB32), blank) << "the page is drawn on";

    const StatementPdf::PageImages first = render(0, 1);
    ASSERT_EQ(first.images.size(), 1);
    EXPECT_NE(first.images[0], last.images[0]);
    // A start past the end gives no images instead of an error.
    EXPECT_TRUE(render(5, 4).images.isEmpty());
}

}  // namespace
}  // namespace borvik
