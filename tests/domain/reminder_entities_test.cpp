/*
 * Checks how reminder messages are filled in and how debts add up: placeholder order, parsing of a
 * channel name, and the amount, due date and total of debts with and without an instalment line.
 */
#include <gtest/gtest.h>

#include "domain/entities/reminder.h"

using namespace borvik;

namespace {

TEST(MessageTemplate, builtInIsTheFourUzbekLines) {
    const QString text = MessageTemplate::builtIn().text;
    EXPECT_EQ(text.size(), 101);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 3);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Assalomu alaykum, {name}!\n")));
}

// The name goes in before the amount, so a name of "Ali {amount}" puts a second {amount} into the
// text and the amount then fills both. A placeholder the template does not know, {other}, stays as
// written.
TEST(MessageTemplate, replacesInOrderSoAnEarlierSubstituteIsReplacedAgain) {
    const MessageTemplate t{QStringLiteral("{name} owes {amount} by {due_date}. {other}")};
    EXPECT_EQ(t.render(QStringLiteral("50 000 so'm"), QStringLiteral("01.02.2024"), QStringLiteral("Ali {amount}"),
                       QStringLiteral("Shop")),
              QStringLiteral("Ali 50 000 so'm owes 50 000 so'm by 01.02.2024. {other}"));
    EXPECT_EQ(MessageTemplate::builtIn().render(QStringLiteral("A"), QStringLiteral("D"), QStringLiteral("N"),
                                                QStringLiteral("S")),
              QStringLiteral("Assalomu alaykum, N!\nS dan eslatma: qarzingiz A.\nTo'lov muddati: D.\nRahmat!"));
}

// Matching is case-sensitive: "Telegram" with a capital is not recognised and falls back to sms.
TEST(MessageChannel, readsTheFourNamesAndAnythingElseAsSms) {
    const struct {
        const char* text;
        MessageChannel channel;
    } cases[] = {{"telegram", MessageChannel::telegram}, {"whatsapp", MessageChannel::whatsapp},
                 {"copy", MessageChannel::copy},         {"sms", MessageChannel::sms},
                 {"", MessageChannel::sms},              {"Telegram", MessageChannel::sms}};
    for (const auto& c : cases) {
        EXPECT_EQ(parseMessageChannel(QString::fromUtf8(c.text)), c.channel) << c.text;
    }
    EXPECT_EQ(toName(MessageChannel::whatsapp), QStringLiteral("whatsapp"));
}

TEST(DueDebt, lineItemsOweTheUnpaidPartOfTheirLine) {
    Debt debt;
    debt.remaining = 70;
    debt.dueDate = QDate(2024, 5, 1);
    DueDebt plain{debt, QStringLiteral("A"), std::nullopt};
    EXPECT_EQ(plain.amount(), 70);
    // The count is signed: one day past the due date gives -1, and the due day itself gives 0.
    EXPECT_EQ(plain.daysUntilDue(QDate(2024, 5, 2)), -1);
    EXPECT_EQ(plain.daysUntilDue(QDate(2024, 5, 1)), 0);

    // With a line attached, its own figures count: 100 less the 30 paid leaves 70, and the due
    // date is the line's 1 June, not the debt's 1 May.
    DueDebt line{debt, QStringLiteral("A"),
                 InstallmentProgress{Installment{QStringLiteral("i"), QStringLiteral("d"), QDate(2024, 6, 1), 100}, 30}};
    EXPECT_EQ(line.amount(), 70);
    EXPECT_EQ(line.dueDate(), QDate(2024, 6, 1));
    const ReminderSection section{ReminderGroup::soon, {plain, line}};
    EXPECT_EQ(section.total(), 140);
    EXPECT_EQ(ReminderSection{}.total(), 0);
}

}  // namespace
