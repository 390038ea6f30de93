/*
 * Checks the ledger's rules on plain values: reading stored enum names, numbering and dating
 * debts, labelling quantities, splitting a debt into monthly parts, and ordering a history of
 * debts and payments. splitMonthly decides what each part asks for and when, and fillSchedule
 * spreads a paid sum over parts of that kind, so together they describe a payment plan. Due-day
 * checks get the current day from the caller, so they do not depend on the clock.
 */
#include "domain/entities/activity_entry.h"
#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "domain/entities/ledger_enums.h"

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"

using namespace borvik;

namespace {

TEST(LedgerEnums, readStoredNamesExactlyWithTheirFallbacks) {
    struct StatusCase {
        const char* text;
        DebtStatus status;
    };
    // Names must match exactly: "Closed" with a capital falls back to open, just as an empty text
    // does.
    for (const StatusCase& c : {StatusCase{"partial", DebtStatus::partial}, StatusCase{"closed", DebtStatus::closed},
                                StatusCase{"cancelled", DebtStatus::cancelled}, StatusCase{"open", DebtStatus::open},
                                StatusCase{"", DebtStatus::open}, StatusCase{"OPEN", DebtStatus::open},
                                StatusCase{"Closed", DebtStatus::open}}) {
        EXPECT_EQ(parseDebtStatus(QString::fromUtf8(c.text)), c.status) << c.text;
    }
    struct MethodCase {
        const char* text;
        PaymentMethod method;
    };
    for (const MethodCase& c : {MethodCase{"card", PaymentMethod::card}, MethodCase{"transfer", PaymentMethod::transfer},
                                MethodCase{"other", PaymentMethod::other}, MethodCase{"Card", PaymentMethod::cash},
                                MethodCase{"", PaymentMethod::cash}}) {
        EXPECT_EQ(parsePaymentMethod(QString::fromUtf8(c.text)), c.method) << c.text;
    }
    EXPECT_EQ(parseDebtKind(QStringLiteral("qemdo")), DebtKind::qemdo);
    EXPECT_EQ(parseDebtKind(QStringLiteral("Qemdo")), DebtKind::qarz);
    EXPECT_EQ(parseDebtKind(std::nullopt), DebtKind::qarz);
    EXPECT_EQ(parseUserRole(QStringLiteral("owner")), UserRole::owner);
    EXPECT_EQ(parseUserRole(QStringLiteral("admin")), UserRole::seller);
    // What toName writes the parser must read back, or a saved status would turn into the fallback
    // on the next load.
    for (DebtStatus s : {DebtStatus::open, DebtStatus::partial, DebtStatus::closed, DebtStatus::cancelled}) {
        EXPECT_EQ(parseDebtStatus(toName(s)), s);
    }
    for (PaymentMethod m : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::transfer, PaymentMethod::other}) {
        EXPECT_EQ(parsePaymentMethod(toName(m)), m);
    }
}

TEST(Debt, labelPadsTheNumberToSixDigits) {
    Debt d;
    EXPECT_FALSE(d.label().has_value());
    d.number = 7;
    // Six digits are a minimum width, so 1 234 567 below is shown whole. A debt without a number
    // has no label.
    EXPECT_EQ(d.label(), QStringLiteral("N-000007"));
    d.number = 1234567;
    EXPECT_EQ(d.label(), QStringLiteral("N-1234567"));
}

TEST(Debt, daysUntilDueAndOverdueCountCalendarDays) {
    Debt d;
    EXPECT_FALSE(d.daysUntilDue(QDate(2024, 3, 10)).has_value());
    d.dueDate = QDate(2024, 3, 10);
    EXPECT_EQ(d.daysUntilDue(QDate(2024, 3, 10)), 0);
    // Negative once the due day has passed; the day itself is 0, and an installment likewise
    // becomes overdue only on the day after.
    EXPECT_EQ(d.daysUntilDue(QDate(2024, 3, 11)), -1);
    EXPECT_EQ(d.daysUntilDue(QDate(2024, 3, 1)), 9);
    const Installment part{QStringLiteral("i"), QStringLiteral("d"), QDate(2024, 3, 10), 100};
    EXPECT_FALSE(part.isOverdue(QDate(2024, 3, 10)));
    EXPECT_TRUE(part.isOverdue(QDate(2024, 3, 11)));
}

TEST(DebtItem, quantityLabelsAndRounding) {
    // Quantities are held in thousandths and shown with a decimal comma. Trailing zeros go but
    // inner ones stay: 1050 is "1,05", not "1,5".
    struct Case {
        qint64 milli;
        const char* label;
    };
    for (const Case& c : {Case{2000, "2"}, Case{2500, "2,5"}, Case{1500, "1,5"}, Case{1050, "1,05"},
                          Case{1005, "1,005"}, Case{250, "0,25"}, Case{3000, "3"}}) {
        DebtItem item;
        item.qtyMilli = c.milli;
        EXPECT_EQ(item.qtyLabel(), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(DebtItem::qtyToMilli(1.5), 1500);
    // 0.0005 x 1000 is 0.5, and a half rounds away from zero on both sides.
    EXPECT_EQ(DebtItem::qtyToMilli(0.0005), 1);
    EXPECT_EQ(DebtItem::qtyToMilli(-0.0005), -1);
}

TEST(SplitMonthly, putsTheRemainderOnTheLastPartAndClampsMonthEnds) {
    // 100 000 / 3 is 33 333 with 1 over, and the last part takes it, so the parts add up to the
    // whole. Due dates are counted from the first date, not from the part before, so the third
    // returns to 31 March after February's 29th.
    const QList<InstallmentDraft> parts = splitMonthly(100000, 3, QDate(2024, 1, 31));
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].amount, 33333);
    EXPECT_EQ(parts[1].amount, 33333);
    EXPECT_EQ(parts[2].amount, 33334);
    EXPECT_EQ(parts[0].dueDate, QDate(2024, 1, 31));
    EXPECT_EQ(parts[1].dueDate, QDate(2024, 2, 29));
    EXPECT_EQ(parts[2].dueDate, QDate(2024, 3, 31));

    // 5 / 3 leaves 2 over, which makes parts of 1, 1 and 3.
    const QList<InstallmentDraft> small = splitMonthly(5, 3, QDate(2025, 3, 31));
    ASSERT_EQ(small.size(), 3);
    EXPECT_EQ(small[0].amount, 1);
    EXPECT_EQ(small[2].amount, 3);
    EXPECT_EQ(small[1].dueDate, QDate(2025, 4, 30));
    EXPECT_EQ(small[2].dueDate, QDate(2025, 5, 31));

    // An amount of 0 or a count of 0 gives an empty plan, so the count is not divided by when it
    // is zero.
    EXPECT_TRUE(splitMonthly(0, 3, QDate(2025, 1, 1)).isEmpty());
    EXPECT_TRUE(splitMonthly(500, 0, QDate(2025, 1, 1)).isEmpty());
    EXPECT_EQ(addMonths(QDate(2023, 11, 30), 3), QDate(2024, 2, 29));
    EXPECT_EQ(addMonths(QDate(2024, 11, 30), 3), QDate(2025, 2, 28));
}

TEST(FillSchedule, coversPartsInOrder) {
    const QList<Installment> parts{{QStringLiteral("a"), {}, QDate(2024, 1, 1), 100},
                                   {QStringLiteral("b"), {}, QDate(2024, 2, 1), 100},
                                   {QStringLiteral("c"), {}, QDate(2024, 3, 1), 100}};
    // The sum runs through the parts in list order: 100 covers the first, the remaining 50 goes to
    // the second, and the third gets 0. Partial means strictly between nothing and the full
    // amount.
    const auto progress = fillSchedule(parts, 150);
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0].paid, 100);
    EXPECT_EQ(progress[1].paid, 50);
    EXPECT_EQ(progress[2].paid, 0);
    EXPECT_TRUE(progress[0].isPaid());
    EXPECT_FALSE(progress[0].isPartial());
    EXPECT_TRUE(progress[1].isPartial());
    EXPECT_FALSE(progress[2].isPaid());
    EXPECT_FALSE(progress[2].isPartial());
    // A negative sum counts as nothing paid instead of making a part owe more.
    for (const auto& p : fillSchedule(parts, -20)) EXPECT_EQ(p.paid, 0);
}

TEST(Customer, copyWithClearPhoneWins) {
    Customer c;
    c.id = QStringLiteral("x");
    c.phone = QStringLiteral("+998901234567");
    c.address = QStringLiteral("Chorsu");
    const Customer cleared = c.copyWith({.phone = QStringLiteral("+1"), .clearPhone = true});
    EXPECT_FALSE(cleared.phone.has_value());
    EXPECT_EQ(cleared.address, QStringLiteral("Chorsu"));
    const Customer renamed = c.copyWith({.fullName = QStringLiteral("Ali"), .isArchived = true});
    EXPECT_EQ(renamed.fullName, QStringLiteral("Ali"));
    EXPECT_TRUE(renamed.isArchived);
    EXPECT_EQ(renamed.phone, c.phone);
}

TEST(SortActivity, laterDateFirstThenLaterCreation) {
    Debt debt;
    debt.id = QStringLiteral("d");
    debt.debtDate = QDate(2024, 3, 2);
    debt.createdAt = QDateTime(QDate(2024, 3, 2), QTime(10, 0), Qt::UTC);
    Payment early;
    early.id = QStringLiteral("p1");
    early.paymentDate = QDate(2024, 3, 2);
    early.createdAt = QDateTime(QDate(2024, 3, 2), QTime(9, 0), Qt::UTC);
    // Keeps the 09:00 creation time of 2 March, so it can come first only through its later
    // payment date.
    Payment nextDay = early;
    nextDay.id = QStringLiteral("p2");
    nextDay.paymentDate = QDate(2024, 3, 3);
    // Given in exactly the reverse of the expected order. The debt and p1 share a day, so their
    // creation times, 10:00 and 09:00, decide.
    const QList<ActivityEntry> input{PaymentActivity{early}, DebtActivity{debt}, PaymentActivity{nextDay}};
    const QList<ActivityEntry> sorted = sortActivity(input);
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0].payment()->payment.id, QStringLiteral("p2"));
    EXPECT_EQ(sorted[1].debt()->debt.id, QStringLiteral("d"));
    EXPECT_EQ(sorted[2].payment()->payment.id, QStringLiteral("p1"));
    EXPECT_NE(input[0].payment(), nullptr);  // the argument is left as it was
}

}  // namespace
