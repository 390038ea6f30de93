/*
 * Checks the wording and the counting behind reminders with plain functions alone: no app, bus or
 * clock is set up, and the day or moment to count from is passed in. The first part turns a phone
 * number and a text into a link and fills a message template. The rest goes from debts grouped in
 * sections to status lines, the summary lines of the day and the items and badge of the bell,
 * where what an owner sees and what a seller sees part ways.
 */
#include "features/reminders/message_links.h"
#include "features/reminders/reminder_labels.h"
#include "features/reminders/notifications_items.h"
#include "features/reminders/presentation/reminder_gates.h"

#include <gtest/gtest.h>

using namespace borvik;

namespace {

TEST(MessageLinks, normalisePhonesToOneInternationalForm) {
    // Nine local digits get +998, twelve that begin with 998 only the plus, and a number written
    // with a plus keeps its own country: +7 912 000 00 00 becomes +79120000000. Text without
    // digits gives an empty string, not a bare plus.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"90 123-45-67", "+998901234567"},
        {"998901234567", "+998901234567"},
        {"+7 912 000 00 00", "+79120000000"},
        {"0901234567", "+9980901234567"},
        {"tel: none", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageLinks::normalizePhone(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MessageLinks, carryTheTextEncodedOnEachChannel) {
    const std::optional<QString> phone = QStringLiteral("+998 90 123 45 67");
    // Gives none for a missing link so that each case is one string comparison. FullyEncoded
    // matters, since QUrl's default form shows some escapes decoded.
    const auto link = [&](MessageChannel channel, const QString& text, std::optional<QString> to) {
        const auto url = MessageLinks::uriFor(text, channel, to);
        return url ? url->toString(QUrl::FullyEncoded) : QStringLiteral("none");
    };
    EXPECT_EQ(link(MessageChannel::whatsapp, QStringLiteral("Salom"), phone),
              QStringLiteral("https://wa.me/998901234567?text=Salom"));
    // The line break must travel as %0A and the spaces as %20, and sms keeps the plus that the
    // WhatsApp link leaves out.
    EXPECT_EQ(link(MessageChannel::sms, QStringLiteral("Salom dunyo!\nRahmat (1)"), phone),
              QStringLiteral("sms:+998901234567?body=Salom%20dunyo!%0ARahmat%20(1)"));
    // An unencoded & would end the text parameter after the a. The phone is not part of this link,
    // though one is still required below.
    EXPECT_EQ(link(MessageChannel::telegram, QStringLiteral("a&b=c"), phone),
              QStringLiteral("https://t.me/share/url?url=&text=a%26b%3Dc"));
    EXPECT_EQ(link(MessageChannel::sms, QString::fromUtf8("Ёж"), phone), QStringLiteral("sms:+998901234567?body=%D0%81%D0%B6"));
    // No phone, or a phone without digits: no link, Telegram's included.
    EXPECT_EQ(link(MessageChannel::telegram, QStringLiteral("x"), std::nullopt), QStringLiteral("none"));
    EXPECT_EQ(link(MessageChannel::sms, QStringLiteral("x"), QStringLiteral("--")), QStringLiteral("none"));
    EXPECT_EQ(link(MessageChannel::copy, QStringLiteral("x"), phone), QStringLiteral("none"));
}

Customer customerNamed(const QString& name) {
    Customer c;
    c.id = QStringLiteral("c1");
    c.fullName = name;
    return c;
}

TEST(ReminderMessage, namesTheDebtOrWhatTheCustomerOwesInAll) {
    const MessageTemplate messageTemplate{QStringLiteral("{name}|{amount}|{due_date}|{shop}")};
    Debt debt;
    debt.id = QStringLiteral("d1");
    // Amounts are in hundredths. The message names the 120 000 still owed, not the original 500
    // 000, and the 999 passed as the balance is ignored while a debt is given.
    debt.amount = 500'000'00;
    debt.remaining = 120'000'00;
    debt.dueDate = QDate(2024, 4, 1);
    const Customer aziz = customerNamed(QStringLiteral("Aziz"));
    EXPECT_EQ(renderReminderMessage(messageTemplate, aziz, debt, 999, QStringLiteral("Baraka"), L10nKind::en, "en"),
              QStringLiteral("Aziz|120 000 so'm|01.04.2024|Baraka"));
    // Without a debt: the customer's balance, not 0, and no due date.
    EXPECT_EQ(renderReminderMessage(messageTemplate, aziz, std::nullopt, 75'000'00, QString(), L10nKind::ru, "ru"),
              QString::fromUtf8("Aziz|75 000 сум|без срока|"));
    // A balance below zero reads as 0, so the -5 here is not shown as a minus sum.
    EXPECT_EQ(renderReminderMessage(messageTemplate, aziz, std::nullopt, -5'00, QString(), L10nKind::uz, "uz"),
              QStringLiteral("Aziz|0 so'm|muddatsiz|"));
    // A debt without a date still names its own remaining sum; only the date gives way to the
    // wording for none.
    debt.dueDate.reset();
    EXPECT_EQ(renderReminderMessage(messageTemplate, aziz, debt, 0, QString(), L10nKind::en, "en"),
              QStringLiteral("Aziz|120 000 so'm|no due date|"));
}

DueDebt dueItem(const QString& id, qint64 remaining, std::optional<QDate> due) {
    DueDebt item;
    item.debt.id = id;
    item.debt.amount = remaining;
    item.debt.remaining = remaining;
    item.debt.dueDate = due;
    item.customerName = id;
    return item;
}

TEST(ReminderLabels, statusLinesCountCalendarDays) {
    const QDate today(2024, 3, 9);  // New York moves its clocks the next day
    // In that zone 9 to 11 March is 47 hours, which would make one whole day if hours were
    // divided; by dates it is 2.
    EXPECT_EQ(reminderStatusText(dueItem("a", 1, QDate(2024, 3, 11)), ReminderGroup::soon, today, L10nKind::en, "en"),
              QStringLiteral("2 days left"));
    EXPECT_EQ(reminderStatusText(dueItem("a", 1, QDate(2024, 3, 9)), ReminderGroup::today, today, L10nKind::en, "en"),
              QStringLiteral("09.03.2024"));
    // 2024 is a leap year: 28 February to 9 March is 10 days, with the 29th in between.
    EXPECT_EQ(reminderStatusText(dueItem("a", 1, QDate(2024, 2, 28)), ReminderGroup::overdue, today, L10nKind::ru, "ru"),
              QString::fromUtf8("Просрочка 10 дн."));
    EXPECT_EQ(reminderStatusText(dueItem("a", 1, QDate(2024, 3, 8)), ReminderGroup::overdue, today, L10nKind::uz, "uz"),
              QStringLiteral("1 kun kechikdi"));
}

TEST(TodayReminders, listEachSectionWithItsTotalAndShowOnlyForOverdueOrToday) {
    const QList<ReminderSection> sections = {
        {ReminderGroup::overdue, {dueItem("a", 1'000'000'00, QDate(2024, 3, 1)), dueItem("b", 500'000'00, QDate(2024, 3, 2))}},
        {ReminderGroup::today, {}},
        {ReminderGroup::soon, {dueItem("c", 200'00, QDate(2024, 3, 20))}},
    };
    // These sections carry no tally, so both count and sum come from the items: 1 000 000 and 500
    // 000 make 1 500 000. The empty section gives no line.
    EXPECT_EQ(todayReminderLines(sections, L10nKind::en),
              (QStringList{QStringLiteral("Overdue: 2 — 1 500 000 so'm"), QStringLiteral("Next 3 days: 1 — 200 so'm")}));
    EXPECT_EQ(dueNowCount(sections), 2);
    const QList<ReminderSection> soonOnly = {{ReminderGroup::overdue, {}}, {ReminderGroup::today, {}}, sections[2]};
    EXPECT_EQ(dueNowCount(soonOnly), 0);
}

// The repository lists a group's earliest items only; what the dialog and
// the bell count is the whole group it tallied.
TEST(TodayReminders, countTheWholeGroupNotTheListedItems) {
    QList<DueDebt> listed;
    for (int i = 0; i < 300; ++i) listed << dueItem("a", 100'00, QDate(2024, 3, 1));
    const QList<ReminderSection> sections = {
        {ReminderGroup::overdue, listed, ReminderTally{6667, 6667 * 100'00}},
        {ReminderGroup::today, {dueItem("t", 50'00, QDate(2024, 3, 9))}, ReminderTally{1, 50'00}},
        {ReminderGroup::soon, {}, ReminderTally{}},
    };
    EXPECT_EQ(todayReminderLines(sections, L10nKind::en),
              (QStringList{QStringLiteral("Overdue: 6667 — 666 700 so'm"), QStringLiteral("Today: 1 — 50 so'm")}));
    // 6667 overdue and 1 today by the tallies; the items listed would give only 301.
    EXPECT_EQ(dueNowCount(sections), 6668);
    const NotificationItems bell = buildNotificationItems(sections, false, {}, {}, {}, QDateTime(QDate(2024, 3, 9), QTime(9, 0)));
    EXPECT_EQ(bell.count(), 6668);
    EXPECT_EQ(bellBadgeText(bell.count()), QStringLiteral("99+"));
}

TEST(NotificationBell, badgeReadsTheCountUpTo99) {
    EXPECT_EQ(bellBadgeText(0), QString());
    EXPECT_EQ(bellBadgeText(99), QStringLiteral("99"));
    EXPECT_EQ(bellBadgeText(120), QStringLiteral("99+"));
}

TEST(NotificationBell, sellersNeverGetTheOwnersBillsOrDates) {
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
    const auto bill = [](const QString& id, const QDate& due) {
        ScheduledPaymentView v;
        v.payment.id = id;
        v.payment.dueDate = due;
        return v;
    };
    // Bills count up to 3 days ahead: from the 10th, the 13th is in and the 14th out. One long
    // past stays in, and the given order is kept.
    const QList<ScheduledPaymentView> bills = {bill("in3", QDate(2024, 5, 13)), bill("in4", QDate(2024, 5, 14)),
                                               bill("late", QDate(2024, 5, 1))};
    Borrowing noDue{"n", "Ali", 100, 0, "UZS", std::nullopt};
    Borrowing late{"l", "Vali", 100, 0, "UZS", QDate(2024, 4, 30)};
    Borrowing repaid{"r", "Sami", 100, 100, "UZS", QDate(2024, 5, 11)};
    // The yearly date of 1970 next falls on 12 May 2024, two days ahead. The single event of 3 May
    // is over, and a plan is left out though it is for tomorrow.
    const QList<PersonalItem> dated = {{"bd", "event", "Onam", "birthday", QDate(1970, 5, 12), true},
                                       {"old", "event", "Toy", "", QDate(2024, 5, 3), false},
                                       {"plan", "plan", "Reja", "", QDate(2024, 5, 11), false}};
    const QList<ReminderSection> sections = {{ReminderGroup::overdue, {dueItem("a", 1, QDate(2024, 5, 1))}},
                                             {ReminderGroup::today, {}},
                                             {ReminderGroup::soon, {}}};

    const NotificationItems owner = buildNotificationItems(sections, true, bills, {noDue, late, repaid}, dated, now);
    EXPECT_EQ(owner.dueSections.size(), 1);
    ASSERT_EQ(owner.dueBills.size(), 2);
    EXPECT_EQ(owner.dueBills[0].payment.id, QStringLiteral("in3"));
    EXPECT_EQ(owner.dueBills[1].payment.id, QStringLiteral("late"));
    ASSERT_EQ(owner.dueBorrowings.size(), 1);
    EXPECT_EQ(owner.dueBorrowings[0].id, QStringLiteral("l"));
    ASSERT_EQ(owner.dueEvents.size(), 1);
    EXPECT_EQ(owner.dueEvents[0].second, QDate(2024, 5, 12));
    // One debt, two bills, one borrowing and one event.
    EXPECT_EQ(owner.count(), 5);

    // The seller is given the same bills and dates and still gets the debt alone.
    const NotificationItems seller = buildNotificationItems(sections, false, bills, {late}, dated, now);
    EXPECT_TRUE(seller.dueBills.isEmpty());
    EXPECT_TRUE(seller.dueBorrowings.isEmpty());
    EXPECT_TRUE(seller.dueEvents.isEmpty());
    EXPECT_EQ(seller.count(), 1);
}

// A borrowing deleted here that a repayment recorded on another computer
// brought back is told in the bell too, once (not again among those due),
// repaid or not, until it is seen; never to a seller.
TEST(NotificationBell, aBorrowingThatCameBackIsToldOnce) {
    const QDateTime now(QDate(2024, 5, 10), QTime(12, 0));
    // Late and also come back, so it could be told twice; it belongs with those come back only.
    Borrowing lateBack{"lb", "Vali", 100, 40, "UZS", QDate(2024, 4, 30)};
    lateBack.cameBackFor = 40;
    Borrowing repaidBack{"rb", "Sami", 100, 100, "UZS", std::nullopt};
    repaidBack.cameBackFor = 100;
    Borrowing late{"l", "Ali", 100, 0, "UZS", QDate(2024, 4, 30)};

    const NotificationItems owner = buildNotificationItems({}, true, {}, {lateBack, repaidBack, late}, {}, now);
    ASSERT_EQ(owner.cameBack.size(), 2);
    EXPECT_EQ(owner.cameBack[0].id, QStringLiteral("lb"));
    EXPECT_EQ(owner.cameBack[1].id, QStringLiteral("rb"));
    ASSERT_EQ(owner.dueBorrowings.size(), 1);
    EXPECT_EQ(owner.dueBorrowings[0].id, QStringLiteral("l"));
    // Two come back and one due.
    EXPECT_EQ(owner.count(), 3);
    EXPECT_TRUE(buildNotificationItems({}, false, {}, {lateBack}, {}, now).isEmpty());
}

}  // namespace
