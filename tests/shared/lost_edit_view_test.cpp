/*
 * Builds LostEdit values by hand and compares the sentences lostValuesText and lostRecordText make
 * of them in English, Russian and Uzbek. Table and field choose the label and how a value is
 * worded; the edit's names, paidMarks and currencies turn ids into words and money. Each value
 * holds the author's side first and the kept side second. A deletion mark, a refusal or a record
 * that is gone changes the sentence around those values.
 */
#include "data/sync/lost_edits.h"
#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "domain/entities/ledger_enums.h"
#include "domain/entities/personal.h"
#include "domain/entities/scheduled_payment.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/lost_edit_view.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace borvik {
namespace {

using json = nlohmann::json;

// A debt's schedule as its record carries it: parts by due day.
json schedule(std::initializer_list<qint64> amounts) {
    // Amounts are in hundredths: 40000000 reads as 400 000. Part n is due on the 15th of month n,
    // and the fixed "2027-0" leaves room for a single digit, so a list may have at most nine
    // parts. An empty list gives an empty array, which the texts show as "(empty)".
    json parts = json::array();
    int month = 1;
    for (const qint64 amount : amounts) {
        // Braced lists are evaluated from left to right, so the id takes month before the due
        // date's month++ raises it, and both carry the same number: "p2" is due on 2027-02-15.
        parts.push_back({{"id", "p" + std::to_string(month)},
                         {"due_date", "2027-0" + std::to_string(month++) + "-15"},
                         {"amount", amount},
                         {"note", nullptr}});
    }
    return parts;
}

// What the owner reads of an edit another device's won over: names and
// values as the screens word them, never a column, a record's key or an ISO
// time.
TEST(LostEditText, eachFieldIsWordedForTheOwner) {
    const QString wallet = QStringLiteral("4a9eb2ac-0000-4000-8000-000000000001");
    const QString paidBy = QStringLiteral("436c39fd-c9e3-55ce-9812-9410a74e2b45");
    const struct {
        const char* name;
        const char* table;
        // A label can depend on the table as well as the field: in Uzbek, note is "Izoh" for debts
        // and "Nimaga" for cash_entries.
        const char* field;
        // Kept as json because a side may be a number, text, null or a whole schedule.
        json mine;
        json kept;
        // The record's currency decides how an amount reads: 1500 in USD is "15 USD", and
        // 200000000 in UZS is "2 000 000 so'm".
        const char* currency;
        L10nKind kind;
        const char* locale;
        const char* line;
    } cases[] = {
        {"money", "debts", "amount", 200000000, 210000000, "UZS", L10nKind::en, "en",
         "Amount: yours 2 000 000 so'm, kept 2 100 000 so'm"},
        {"money of a dollar wallet", "cash_entries", "amount", 1500, 2000, "USD", L10nKind::en, "en",
         "Amount: yours 15 USD, kept 20 USD"},
        {"a paid mark", "cash_scheduled", "paid_entry_id", paidBy.toStdString(), nullptr, "UZS", L10nKind::en, "en",
         "Payment: yours paid on 17 December from Naqd so'm, kept not paid"},
        {"a paid mark, in Russian", "cash_scheduled", "paid_entry_id", nullptr, paidBy.toStdString(), "UZS",
         L10nKind::ru, "ru", "Оплата: ваше не оплачено, сохранено оплачено 17 декабря из «Naqd so'm»"},
        {"an empty note", "debts", "note", "", "eski", "UZS", L10nKind::uz, "uz",
         "Izoh: sizniki (bo'sh), saqlangani eski"},
        {"what an expense was for, by its form's label", "cash_entries", "note", "Tovar ulgurji", "Tovar", "UZS",
         L10nKind::ru, "ru", "На что: ваше Tovar ulgurji, сохранено Tovar"},
        {"an expense's empty note", "cash_entries", "note", "", "eski", "UZS", L10nKind::uz, "uz",
         "Nimaga: sizniki (bo'sh), saqlangani eski"},
        {"a wallet by its name", "cash_entries", "account_id", wallet.toStdString(),
         "1e472198-0000-4000-8000-000000000002", "UZS", L10nKind::en, "en",
         "Wallet: yours Naqd so'm, kept a record no longer here"},
        {"a day", "cash_scheduled", "due_date", "2026-12-31", "2026-12-24", "UZS", L10nKind::en, "en",
         "Due date: yours 31 December, kept 24 December"},
        {"a phone", "customers", "phone", "+998901112255", "+998901112244", "UZS", L10nKind::ru, "ru",
         "Телефон: ваше +998 90 111 22 55, сохранено +998 90 111 22 44"},
        {"a lender's phone", "borrowings", "lender_phone", "+998931234567", "", "UZS", L10nKind::en, "en",
         "Phone: yours +998 93 123 45 67, kept (empty)"},
        {"a field the owner has no name for", "cash_entries", "counted_basis", "abc", "def", "UZS", L10nKind::en, "en",
         "Another detail: yours abc, kept def"},
        {"a schedule, by its parts' amounts", "debts", "installments", schedule({40000000, 80000000}),
         schedule({50000000, 70000000}), "UZS", L10nKind::en, "en",
         "Payment schedule: yours 400 000 + 800 000, kept 500 000 + 700 000"},
        {"a schedule, in Russian", "debts", "installments", schedule({40000000, 80000000}),
         schedule({50000000, 70000000}), "UZS", L10nKind::ru, "ru",
         "График платежей: ваше 400 000 + 800 000, сохранено 500 000 + 700 000"},
        {"no schedule kept, in Uzbek", "debts", "installments", schedule({40000000, 80000000}), schedule({}), "UZS",
         L10nKind::uz, "uz", "To'lov jadvali: sizniki 400 000 + 800 000, saqlangani (bo'sh)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LostEdit edit;
        edit.table = QString::fromLatin1(c.table);
        edit.record.currency = QString::fromLatin1(c.currency);
        // An id is worded by looking it up here. The author's wallet in the wallet case is found
        // and reads "Naqd so'm"; the kept id is not in the map, so it reads "a record no longer
        // here" instead of showing the id.
        edit.names.insert(wallet, QStringLiteral("Naqd so'm"));
        // A paid mark stores the id of an entry, and the day and wallet name held under that id
        // make up "paid on 17 December from Naqd so'm". A null on either side reads as not paid,
        // not as "(empty)".
        edit.paidMarks.insert(paidBy, {QDate(QDate::currentDate().year(), 12, 17), QStringLiteral("Naqd so'm")});
        edit.values = {{QString::fromLatin1(c.field), c.mine, c.kept}};
        // Compared as UTF-8 std::string, which gtest can print as text when the two differ.
        EXPECT_EQ(lostValuesText(edit, c.kind, QString::fromLatin1(c.locale)).toStdString(), std::string(c.line));
    }
}

// A moment is shown on the local clock, in the app's form.
TEST(LostEditText, aMomentIsLocal) {
    // The time is set in the system's zone and turned into UTC for the stored value, so the
    // expected 08:53 holds in whatever zone the test runs, provided the text is converted back to
    // that zone.
    const QDateTime at(QDate(QDate::currentDate().year(), 12, 17), QTime(8, 53), QTimeZone::systemTimeZone());
    LostEdit edit;
    edit.table = QStringLiteral("cash_entries");
    edit.values = {{QStringLiteral("occurred_at"), at.toUTC().toString(Qt::ISODateWithMs).toStdString(), nullptr}};
    EXPECT_EQ(lostValuesText(edit, L10nKind::en, QStringLiteral("en")).toStdString(),
              "Date and time: yours 17 December 08:53, kept (empty)");
}

// Each record by its kind and title as its screen names it, and a lost
// deletion told as one.
TEST(LostEditText, theRecordIsNamedAndALostDeletionToldAsOne) {
    // Days are made in the current year, and the expected texts give the day and month alone.
    const int year = QDate::currentDate().year();
    const struct {
        const char* table;
        const char* title;
        std::optional<qint64> amount;
        QDate day;
        // For cash_entries this chooses the noun: false gives "Expense" and true gives "Приход".
        // The other tables here leave it false and take their noun from the table.
        bool income;
        L10nKind kind;
        const char* locale;
        const char* record;
        const char* deleted;
    } cases[] = {
        {"cash_entries", "Tovar", 5000000, QDate(year, 12, 17), false, L10nKind::en, "en",
         "Expense \"Tovar\", 17 December",
         "You deleted the expense \"Tovar\" (50 000 so'm); another computer changed it first, so it is back"},
        {"cash_scheduled", "Water", 10000000, QDate(year, 12, 24), false, L10nKind::en, "en",
         "Bill \"Water\", due 24 December",
         "You deleted the bill \"Water\" (100 000 so'm); another computer changed it first, so it is back"},
        {"cash_entries", "Tovar", 5000000, QDate(year, 12, 17), true, L10nKind::ru, "ru", "Приход «Tovar», 17 декабря",
         "Вы удалили приход «Tovar» (50 000 сум); другой компьютер изменил эту запись раньше, поэтому она вернулась"},
        {"borrowings", "Aziz", 100000000, QDate(year, 12, 1), false, L10nKind::uz, "uz",
         "Olingan qarz «Aziz», 1 dekabr",
         "Siz o'chirgan olingan qarz «Aziz» (1 000 000 so'm) qaytdi: boshqa kompyuter uni oldinroq o'zgartirdi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        // No currency is set in this test, and the amounts are still expected in so'm.
        LostEdit edit;
        edit.table = QString::fromLatin1(c.table);
        edit.record.title = QString::fromUtf8(c.title);
        edit.record.amount = c.amount;
        edit.record.day = c.day;
        edit.record.income = c.income;
        // The deletion is a value of its own under kDeleted: the author's side holds the time of
        // deletion and the kept side is null, since the record lives on. That time does not appear
        // in the sentence.
        edit.values = {{LostEdit::kDeleted, "2026-12-17T03:53:25.000Z", nullptr}};
        const QString locale = QString::fromLatin1(c.locale);
        // The record line carries the day and no amount, while the deletion sentence below carries
        // the amount and no day: 5000000 appears there as 50 000 so'm.
        EXPECT_EQ(lostRecordText(edit, c.kind, locale).toStdString(), std::string(c.record));
        EXPECT_EQ(lostValuesText(edit, c.kind, locale).toStdString(), std::string(c.deleted));
    }
}

// An edit whose record another computer deleted: nothing was kept of it, so
// no value is shown as kept, and the note says where the record went.
TEST(LostEditText, anEditOfARecordDeletedThereIsToldAsDeleted) {
    const struct {
        const char* table;
        const char* title;
        qint64 amount;
        const char* field;
        nlohmann::json mine;
        // Given in each case although the expected text leaves it out, so a kept value that
        // slipped into the note would show up as a difference.
        nlohmann::json kept;
        L10nKind kind;
        const char* locale;
        const char* text;
    } cases[] = {
        {"cash_entries", "Non", 1500000, "amount", 1600000, 1500000, L10nKind::en, "en",
         "Another computer deleted the expense \"Non\" (15 000 so'm), so your change was not kept\n"
         "Amount: yours 16 000 so'm"},
        {"borrowings", "Olim", 30000000, "amount", 35000000, 30000000, L10nKind::ru, "ru",
         "Другой компьютер удалил заём «Olim» (300 000 сум), поэтому ваше изменение не сохранилось\n"
         "Сумма: ваше 350 000 сум"},
        {"cash_scheduled", "Gaz", 9000000, "title", "Gaz uy", "Gaz", L10nKind::uz, "uz",
         "Boshqa kompyuter to'lov «Gaz» (90 000 so'm) yozuvini o'chirdi, shuning uchun o'zgarishingiz saqlanmadi\n"
         "Nomi: sizniki Gaz uy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LostEdit edit;
        edit.table = QString::fromLatin1(c.table);
        edit.record.title = QString::fromUtf8(c.title);
        edit.record.amount = c.amount;
        // This flag puts a sentence about the deletion before the values and drops their kept
        // side. In the first case the record's 1500000 gives 15 000 so'm in the sentence, and the
        // author's 1600000 gives 16 000 so'm in the line under it.
        edit.record.gone = true;
        edit.values = {{QString::fromLatin1(c.field), c.mine, c.kept}};
        // Neither a refusal nor a kDeleted value is set, so an ordinary change to a record that is
        // gone has to be enough for true.
        EXPECT_TRUE(edit.lostToDeletion());
        EXPECT_EQ(lostValuesText(edit, c.kind, QString::fromLatin1(c.locale)).toStdString(), std::string(c.text));
    }
}


// Every synced column that holds one of a few named values, with every value
// the app stores there: a note shows each in its form's words, in each
// language, under the field's own label; never the stored word.
TEST(LostEditText, everyNamedValueIsInItsFormsWords) {
    QStringList personal;
    // Statuses of the four kinds share one column, so they are gathered into one list. A status
    // used by two kinds would simply be checked twice.
    for (const PersonalKind kind : {PersonalKind::plan, PersonalKind::book, PersonalKind::achievement,
                                    PersonalKind::event}) {
        personal << PersonalStatus::of(kind);
    }
    const QStringList currencies{currencyCode(Currency::uzs), currencyCode(Currency::usd)};
    const QStringList directions{toName(CashDirection::income), toName(CashDirection::expense)};
    // Apart from the personal statuses, the values are listed by hand: a new enum value or column
    // is not tested until it is added here.
    const struct {
        const char* table;
        const char* field;
        QStringList values;
    } columns[] = {
        {"debts", "status",
         {toName(DebtStatus::open), toName(DebtStatus::partial), toName(DebtStatus::closed),
          toName(DebtStatus::cancelled)}},
        {"debts", "kind", {toName(DebtKind::qarz), toName(DebtKind::qemdo)}},
        {"payments", "method",
         {toName(PaymentMethod::cash), toName(PaymentMethod::card), toName(PaymentMethod::transfer),
          toName(PaymentMethod::other)}},
        {"cash_accounts", "currency", currencies},
        {"cash_categories", "direction", directions},
        {"cash_orders", "status", {toName(OrderStatus::open), toName(OrderStatus::done), toName(OrderStatus::cancelled)}},
        {"cash_orders", "currency", currencies},
        {"cash_entries", "direction", directions},
        {"cash_scheduled", "repeat_rule", {toName(RepeatRule::none), toName(RepeatRule::monthly)}},
        {"cash_scheduled", "currency", currencies},
        {"borrowings", "currency", currencies},
        {"personal_items", "status", personal},
    };
    for (const auto& column : columns) {
        for (const QString& value : column.values) {
            for (const L10nKind kind : {L10nKind::en, L10nKind::ru, L10nKind::uz}) {
                SCOPED_TRACE(QStringLiteral("%1.%2 = %3, language %4")
                                 .arg(QLatin1String(column.table), QLatin1String(column.field), value)
                                 .arg(int(kind))
                                 .toStdString());
                LostEdit edit;
                edit.table = QString::fromLatin1(column.table);
                // The kept side is null so that it reads as the language's own word for empty.
                // That leaves one unknown in the line, the word chosen for value.
                edit.values = {{QString::fromLatin1(column.field), value.toStdString(), nullptr}};
                // The locale stays "en" for each language, so the language of the line has to come
                // from kind.
                const QString line = lostValuesText(edit, kind, QStringLiteral("en"));
                // "<label>: yours <word>, kept (empty)", in the language's own form.
                const qsizetype colon = line.indexOf(QStringLiteral(": "));
                // A result of 0 would mean an empty label and -1 no label at all; cutting the
                // label off below relies on neither being the case.
                ASSERT_GT(colon, 0) << line.toStdString();
                const QString label = line.left(colon);
                // A field without a name of its own falls back to this label, so meeting it here
                // means the column was not given one.
                EXPECT_NE(label, texts::sync::fieldOther.in(kind));
                // Builds the same sentence with the character U+0001 in place of the author's word
                // and splits it there, which gives the text before and after the word in this
                // language. A control character is not expected in a label or sentence, so the
                // split falls at that one spot. The label is taken from the line itself, so its
                // exact wording is not checked here.
                const QStringList around =
                    texts::sync::lostValue.in(kind).arg(label, QString(QChar(1)), texts::sync::lostEmpty.in(kind))
                        .split(QChar(1));
                // The two indexes below need both parts, hence an assertion that stops the test.
                ASSERT_EQ(around.size(), 2);
                ASSERT_TRUE(line.startsWith(around[0]) && line.endsWith(around[1])) << line.toStdString();
                // Cutting by length leaves what stands between the two parts: "Status: yours Read,
                // kept (empty)" loses "Status: yours " and ", kept (empty)" and leaves "Read".
                const QString word = line.mid(around[0].size(), line.size() - around[0].size() - around[1].size());
                EXPECT_FALSE(word.isEmpty());
                // The comparison minds case, so "Read" counts as a wording of the stored "read".
                EXPECT_NE(word, value) << line.toStdString();
            }
        }
    }
    // A book's statuses as its form says them.
    LostEdit book;
    // The loop above proves only that some other word is shown; these checks fix the exact words.
    // The edit says nothing of the item's kind, so "Want to read" has to be found from the table,
    // the field and the value "want".
    book.table = QStringLiteral("personal_items");
    // Both sides are filled, so the kept side's wording is tested too, which the loop leaves null.
    book.values = {{QStringLiteral("status"), "want", "read"}};
    EXPECT_EQ(lostValuesText(book, L10nKind::en, QStringLiteral("en")).toStdString(),
              "Status: yours Want to read, kept Read");
    EXPECT_EQ(lostValuesText(book, L10nKind::ru, QStringLiteral("ru")).toStdString(),
              "Статус: ваше Хочу прочитать, сохранено Прочитал");
    LostEdit payment;
    payment.table = QStringLiteral("payments");
    // The same stored words are also worded on both sides for a payment: "transfer" as O'tkazma
    // and "cash" as Naqd.
    payment.values = {{QStringLiteral("method"), "transfer", "cash"}};
    EXPECT_EQ(lostValuesText(payment, L10nKind::uz, QStringLiteral("uz")).toStdString(),
              "To'lov usuli: sizniki O'tkazma, saqlangani Naqd");
}

// A schedule payment, a goods line and a payment are named with their
// customer and their credit: one customer's credits read alike otherwise.
TEST(LostEditText, aPartOfACreditIsNamedWithItsCustomerAndItsCredit) {
    const int year = QDate::currentDate().year();
    // The number is padded to six digits, so 12 reads "N-000012", and "qemdo" is worded as
    // "Credit" in English. The day then closes the name: Credit N-000012 "Fridge", 12 December.
    const CreditName fridge{QStringLiteral("qemdo"), 12, QStringLiteral("Fridge"), QDate(year, 12, 12)};
    // With neither number nor title, the credit is told by its kind and day alone: "Loan, 1
    // December".
    const CreditName loan{QStringLiteral("qarz"), std::nullopt, QString(), QDate(year, 12, 1)};
    const struct {
        const char* name;
        const char* table;
        const char* title;
        std::optional<qint64> amount;
        QDate day;
        // A payment may have gone to several credits; they are named in the order of this list,
        // with "; " between them.
        QList<CreditName> credits;
        // An empty string means the edit was not refused, and the loop below chooses the kind of
        // value by it.
        QString refusal;
        L10nKind kind;
        const char* locale;
        const char* record;
        const char* values;
    } cases[] = {
        {"a seller's refused deletion of a schedule payment", "debt_installments", "", 70000000, QDate(year, 12, 24),
         {fridge}, QStringLiteral("delete"), L10nKind::en, "en",
         "Schedule payment \"Karim\", due 24 December · Credit N-000012 \"Fridge\", 12 December",
         "Only the owner can delete the schedule payment \"Karim\" (700 000 so'm; Credit N-000012 \"Fridge\", "
         "12 December); the row is back"},
        {"the same, in Russian", "debt_installments", "", 70000000, QDate(year, 12, 24), {fridge},
         QStringLiteral("delete"), L10nKind::ru, "ru",
         "Платёж по графику «Karim», срок 24 декабря · Товар в долг N-000012 «Fridge», 12 декабря",
         "Только владелец может удалить платёж по графику «Karim» (700 000 сум; Товар в долг N-000012 «Fridge», "
         "12 декабря); запись возвращена"},
        {"the same, in Uzbek", "debt_installments", "", 70000000, QDate(year, 12, 24), {fridge},
         QStringLiteral("delete"), L10nKind::uz, "uz",
         "Jadvaldagi to'lov «Karim», muddati 24 dekabr · Nasiya N-000012 «Fridge», 12 dekabr",
         "Faqat do'kon egasi jadvaldagi to'lov «Karim» (700 000 so'm; Nasiya N-000012 «Fridge», 12 dekabr) ni "
         "o'chira oladi; yozuv qaytarildi"},
        {"a goods line's lost price", "debt_items", "Muzlatgich", 450000000, QDate(), {fridge}, QString(),
         L10nKind::en, "en", "Goods line \"Karim, Muzlatgich\" · Credit N-000012 \"Fridge\", 12 December",
         "Price: yours 4 600 000 so'm, kept 4 500 000 so'm"},
        {"a payment that paid two credits", "payments", "", 30000000, QDate(year, 12, 17), {loan, fridge},
         QStringLiteral("delete"), L10nKind::en, "en",
         "Payment \"Karim\", 17 December · Loan, 1 December; Credit N-000012 \"Fridge\", 12 December",
         "Only the owner can delete the payment \"Karim\" (300 000 so'm; Loan, 1 December; Credit N-000012 "
         "\"Fridge\", 12 December); the row is back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LostEdit edit;
        edit.table = QString::fromLatin1(c.table);
        // The customer's name stands in for an empty title, as for the schedule payments, and goes
        // before a title that is there, as for the goods line.
        edit.owner = QStringLiteral("Karim");
        edit.record.title = QString::fromUtf8(c.title);
        edit.record.amount = c.amount;
        // The goods line has no day. Leaving record.day unset makes its name go without one, where
        // the other cases add "due 24 December" or "17 December".
        if (c.day.isValid()) edit.record.day = c.day;
        edit.record.credits = c.credits;
        edit.refusal = c.refusal;
        // A goods line's price is an ordinary lost value with two sides. The refused cases carry
        // the deletion mark instead, and the refusal turns its sentence from "You deleted" into
        // "Only the owner can delete".
        if (c.refusal.isEmpty()) {
            edit.values = {{QStringLiteral("price"), 460000000, 450000000}};
        } else {
            edit.values = {{LostEdit::kDeleted, "2026-12-17T03:53:25.000Z", nullptr}};
        }
        const QString locale = QString::fromLatin1(c.locale);
        // The credits are placed differently in the two texts: after a middle dot at the end of
        // the record line, and inside the brackets after the amount in the refusal.
        EXPECT_EQ(lostRecordText(edit, c.kind, locale).toStdString(), std::string(c.record));
        EXPECT_EQ(lostValuesText(edit, c.kind, locale).toStdString(), std::string(c.values));
    }
}

// A seller's schedule that dropped a payment is refused for that payment: the
// note says so, with the schedule that was undone, and never that the debt
// itself was deleted.
TEST(LostEditText, aSellersDroppedSchedulePaymentIsToldAsThatRefusal) {
    LostEdit edit;
    edit.table = QStringLiteral("debts");
    // The owner is set, yet the expected texts name the debt by its title alone, unlike the parts
    // of a credit in the test before.
    edit.owner = QStringLiteral("Karim");
    edit.record.title = QStringLiteral("Muzlatgich");
    edit.record.amount = 120000000;
    // The refusal is "delete" while the value below is the schedule and not kDeleted. That pair is
    // what marks a dropped payment; with kDeleted the note would speak of the record itself.
    edit.refusal = QStringLiteral("delete");
    // Two parts against three with the same total: twice 600 000 and three times 400 000 both make
    // the debt's 1 200 000. The schedules are told under the refusal on a line of their own.
    edit.values = {{QStringLiteral("installments"), schedule({60000000, 60000000}),
                    schedule({40000000, 40000000, 40000000})}};
    EXPECT_EQ(lostValuesText(edit, L10nKind::en, QStringLiteral("en")).toStdString(),
              "Only the owner can delete a schedule payment of the debt \"Muzlatgich\" (1 200 000 so'm); the row is "
              "back\nPayment schedule: yours 600 000 + 600 000, kept 400 000 + 400 000 + 400 000");
    EXPECT_EQ(lostValuesText(edit, L10nKind::ru, QStringLiteral("ru")).toStdString(),
              "Только владелец может удалить платёж по графику (долг «Muzlatgich» (1 200 000 сум)); запись возвращена\n"
              "График платежей: ваше 600 000 + 600 000, сохранено 400 000 + 400 000 + 400 000");
}

// An amount is told in the money of the wallet its own side of the note is
// in: the author's where the author wrote it, the kept one where it is now.
TEST(LostEditText, eachAmountIsInItsOwnWalletsMoney) {
    const QString som = QStringLiteral("4a9eb2ac-0000-4000-8000-000000000001");
    const QString dollar = QStringLiteral("4a9eb2ac-0000-4000-8000-000000000002");
    const struct {
        const char* name;
        // This is the currency of the kept side in each case, so it cannot serve for the author's
        // amount when the wallets differ.
        const char* recordCurrency;
        // A value may name, as its fourth member, the wallet the author's side was in. The last
        // case needs it because no account_id value tells of a move: with som there, 6000000 reads
        // 60 000 so'm although the record is now in USD.
        QList<LostValue> values;
        const char* text;
    } cases[] = {
        {"the author moved it to the dollar wallet; the so'm one was kept", "UZS",
         {{QStringLiteral("account_id"), dollar.toStdString(), som.toStdString()},
          {QStringLiteral("amount"), 1500, 19000000},
          {QStringLiteral("rate_to_uzs"), 1270000, nullptr}},
         "Wallet: yours Dollar, kept Naqd so'm\nAmount: yours 15 USD, kept 190 000 so'm\n"
         "Rate: yours 12 700 so'm, kept (empty)"},
        {"the author moved it to the so'm wallet; the dollar one was kept", "USD",
         {{QStringLiteral("account_id"), som.toStdString(), dollar.toStdString()},
          {QStringLiteral("amount"), 19000000, 1500}},
         "Wallet: yours Naqd so'm, kept Dollar\nAmount: yours 190 000 so'm, kept 15 USD"},
        {"the author changed the amount in so'm; the other computer moved it to dollars", "USD",
         {{QStringLiteral("amount"), 6000000, 1500, som}},
         "Amount: yours 60 000 so'm, kept 15 USD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LostEdit edit;
        edit.table = QStringLiteral("cash_entries");
        edit.record.currency = QString::fromLatin1(c.recordCurrency);
        edit.names = {{som, QStringLiteral("Naqd so'm")}, {dollar, QStringLiteral("Dollar")}};
        // The author's wallet id leads to its currency through this map. In the first case
        // account_id is dollar on the author's side, so 1500 reads 15 USD, while the kept 19000000
        // is in so'm and reads 190 000.
        edit.currencies = {{som, QStringLiteral("UZS")}, {dollar, QStringLiteral("USD")}};
        // Lines come out in the order of these values, one for each. The rate is told in so'm even
        // beside a dollar amount: 1270000 reads 12 700 so'm.
        edit.values = c.values;
        EXPECT_EQ(lostValuesText(edit, L10nKind::en, QStringLiteral("en")).toStdString(), std::string(c.text));
    }
}

}  // namespace
}  // namespace borvik
