/*
 * Checks the conversion between rows of the local SQLite database and the JSON exchanged with the
 * sync service, in both directions. The fixture tests put rows into an in-memory database with the
 * real schema and compare what pushPayload makes of them. The PulledRows tests go the other way,
 * from JSON through pulledRow, and need no database. The later fixture tests join the two: JSON
 * becomes a PulledRow, upsertPulledRow stores it, and the stored row is read back and compared
 * with what was sent or with wireValue's reading of the row in memory. One fixed id ties the
 * inserted or pulled row to the query that finds it again.
 */
#include "data/sync/sync_payloads.h"

#include "../local/db_test_support.h"
#include "core/utils/app_date.h"
#include "core/utils/qt_print.h"
#include "data/local/schema.h"
#include "data/local/tables.h"
#include "support/wire_rows.h"

namespace borvik {
namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

const char* const kId = "11111111-2222-4333-8444-555555555555";

// Googletest builds a new fixture for each test, so each gets its own in-memory database with
// empty tables, and rows under the same id cannot collide between tests. Within one test they can,
// so a second insert into a table needs the first row deleted.
class SyncPayloads : public ::testing::Test {
protected:
    std::unique_ptr<Connection> m_c = Connection::open(QStringLiteral(":memory:"));

    void SetUp() override { openSchema(*m_c); }

    // The INSERT must use kId as the row's id, since the row is looked up by it. SELECT * hands
    // pushPayload the local columns as well, which leaves the choice of what goes out to
    // pushPayload. The result stays an ordered_json so that tests can check the order of the keys
    // too.
    ordered_json payloadOf(const QString& table, const QString& insertSql) {
        m_c->exec(insertSql);
        Statement s = m_c->prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(table));
        s.bind(1, QString::fromLatin1(kId));
        EXPECT_TRUE(s.step());
        return pushPayload(table, s.row());
    }

    // Clears the table first because every call inserts the same id, and one test calls it several
    // times. The tags are spliced into a quoted SQL literal, so they must not contain an
    // apostrophe.
    ordered_json customerWithTags(const char* tags) {
        m_c->exec(QStringLiteral("DELETE FROM customers"));
        return payloadOf(QStringLiteral("customers"),
                         QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, tags) "
                                        "VALUES ('%1', 's', 1, 2, 'Ali', '%2')")
                             .arg(QLatin1String(kId), QLatin1String(tags)));
    }
};

// The key list is compared in order, so a column added to the customer payload, or moved in it,
// fails here. A tag that is no text is sent as text: 5 becomes "5". Valid JSON that is no list,
// such as {}, gives an empty list, while text that is not JSON at all throws instead of being sent
// as no tags.
TEST_F(SyncPayloads, customerDataKeysAndTags) {
    const ordered_json data = customerWithTags("[\"vip\", 5]");
    std::vector<std::string> keys;
    for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"full_name", "phone", "address", "note", "tags", "is_archived",
                                              "credit_limit"}));
    EXPECT_EQ(data["tags"], ordered_json::parse("[\"vip\", \"5\"]"));
    EXPECT_EQ(data["is_archived"], false);
    EXPECT_TRUE(data["phone"].is_null());
    EXPECT_EQ(customerWithTags("")["tags"], ordered_json::array());
    EXPECT_EQ(customerWithTags("{}")["tags"], ordered_json::array());
    EXPECT_THROW(customerWithTags("not json"), json::parse_error);
}

// The row holds number 12 and remaining 5000 beside its amount of 9000, and the dump shows only
// the amount. Comparing the whole dump also fixes the key order and shows that unset columns are
// sent as null rather than left out. The kind and status appear although the INSERT names neither.
TEST_F(SyncPayloads, debtLeavesOutRemainingAndNumber) {
    const ordered_json data = payloadOf(
        QStringLiteral("debts"),
        QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, number, amount, remaining, "
                       "debt_date) VALUES ('%1', 's', 1, 2, 'c', 12, 9000, 5000, '2024-03-01')")
            .arg(QLatin1String(kId)));
    EXPECT_EQ(data.dump(), "{\"customer_id\":\"c\",\"kind\":\"qarz\",\"amount\":9000,\"description\":null,"
                           "\"debt_date\":\"2024-03-01\",\"due_date\":null,\"status\":\"open\",\"created_by\":null}");
}

// Quantities are stored as whole thousandths and sent as decimal text with three digits, so 1500
// goes out as "1.500", while price and total stay numbers. Instants are stored as seconds since
// 1970 in UTC and sent with milliseconds: 1740821400 is 09:30 on 1 March 2025.
TEST_F(SyncPayloads, goodsLineQuantityAndCashEntryInstant) {
    const ordered_json line = payloadOf(
        QStringLiteral("debt_items"),
        QStringLiteral("INSERT INTO debt_items (id, shop_id, created_at, updated_at, debt_id, name, qty_milli, price, "
                       "total) VALUES ('%1', 's', 1, 2, 'd', 'Un', 1500, 10, 15)")
            .arg(QLatin1String(kId)));
    EXPECT_EQ(line.dump(), "{\"debt_id\":\"d\",\"name\":\"Un\",\"qty\":\"1.500\",\"unit\":null,\"price\":10,"
                           "\"total\":15}");
    const ordered_json entry = payloadOf(
        QStringLiteral("cash_entries"),
        QStringLiteral("INSERT INTO cash_entries (id, shop_id, created_at, updated_at, account_id, direction, amount, "
                       "occurred_at) VALUES ('%1', 's', 1, 2, 'a', 'in', 700, 1740821400)")
            .arg(QLatin1String(kId)));
    EXPECT_EQ(entry["occurred_at"], "2025-03-01T09:30:00.000Z");
    EXPECT_EQ(entry.begin().key(), "account_id");
}

TEST_F(SyncPayloads, onlyPushedTablesHaveAPayload) {
    Statement s = m_c->prepare(QStringLiteral("SELECT 1 AS id"));
    ASSERT_TRUE(s.step());
    try {
        // The row carries nothing but an id, so the refusal has to come from the table's name. A
        // table can be known to sync and still not be pushed, which the two checks after the catch
        // keep apart.
        pushPayload(QStringLiteral("payment_allocations"), s.row());
        FAIL() << "allocations were pushed";
    } catch (const SyncTableError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Bu jadvalni yuborib bo'lmaydi: payment_allocations"));
    }
    EXPECT_TRUE(SyncTables::isKnown(QStringLiteral("payment_allocations")));
    EXPECT_FALSE(SyncTables::isPushed(QStringLiteral("payment_allocations")));
    // A table added to the push order or taken from it has to change this number too.
    EXPECT_EQ(SyncTables::pushOrder().size(), 13);
}

TEST(SyncQuantities, bothDirections) {
    EXPECT_EQ(qtyMilliToDecimal(1500), QStringLiteral("1.500"));
    EXPECT_EQ(qtyMilliToDecimal(250), QStringLiteral("0.250"));
    EXPECT_EQ(qtyMilliToDecimal(3000), QStringLiteral("3.000"));
    struct Case {
        json value;
        qint64 milli;
    };
    for (const Case& c : {Case{1.5, 1500}, Case{"1.5", 1500}, Case{1.5001, 1500}, Case{2, 2000}, Case{"abc", 0},
                          Case{nullptr, 0}, Case{-0.0005, -1}}) {
        EXPECT_EQ(qtyDecimalToMilli(c.value), c.milli) << c.value.dump();
    }
}

// The keys in extra replace those of the base row, and a null in extra stays in the row as a null
// instead of removing the key. A test that needs a key to be absent has to erase it afterwards.
// The two timestamps differ in form on purpose of coverage: one has milliseconds and the other has
// none.
json pulled(const char* extra) {
    json data = json::parse(std::string("{\"id\":\"") + kId +
                            "\",\"shop_id\":\"s\",\"created_at\":\"2025-03-01T09:30:00.000Z\","
                            "\"updated_at\":\"2025-03-01T09:30:00Z\"}");
    data.update(json::parse(extra));
    return data;
}

// Columns and values run in parallel, so the name's position picks the value. The name must be a
// stored column that the row has, because indexOf gives -1 for any other.
SqlValue column(const PulledRow& row, const char* name) {
    return row.values[size_t(row.columns.indexOf(QString::fromLatin1(name)))];
}

// A field the service left out gets a default that depends on its column: kind becomes "qarz" and
// status "open" for a debt, while due_date and number stay null. The day "2025-3-1" is rewritten
// as "2025-03-01", so stored days have one form. A pulled row is marked as synced, since it came
// from the service.
TEST(PulledRows, readValuesWithTheirDefaults) {
    const std::optional<PulledRow> debt = pulledRow(QStringLiteral("debts"), pulled("{\"debt_date\":\"2025-3-1\"}"));
    ASSERT_TRUE(debt.has_value());
    EXPECT_EQ(column(*debt, "kind"), SqlValue("qarz"));
    EXPECT_EQ(column(*debt, "status"), SqlValue("open"));
    EXPECT_EQ(column(*debt, "debt_date"), SqlValue("2025-03-01"));
    EXPECT_TRUE(column(*debt, "due_date").isNull());
    EXPECT_TRUE(column(*debt, "number").isNull());
    EXPECT_EQ(column(*debt, "customer_id"), SqlValue(""));
    EXPECT_EQ(column(*debt, "is_synced"), SqlValue(true));
    EXPECT_TRUE(column(*debt, "deleted_at").isNull());
    EXPECT_EQ(column(*debt, "created_at"), SqlValue(QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC)));

    // A day sent with a time keeps only its day part.
    const auto due = pulledRow(QStringLiteral("debts"),
                               pulled("{\"debt_date\":\"2025-03-01\",\"due_date\":\"2025-03-01T00:00:00.000Z\"}"));
    EXPECT_EQ(column(*due, "due_date"), SqlValue("2025-03-01"));

    struct AmountCase {
        json amount;
        qint64 stored;
    };
    // A fractional number is rounded, 12.5 to 13, but text must be a whole number to count, so
    // "12.5" gives 0 and "42" gives 42. The last case is the largest amount still taken;
    // failBeyondTheBoundsTheServiceKeeps sends one more and expects a refusal.
    for (const AmountCase& c : {AmountCase{"12.5", 0}, AmountCase{12.5, 13}, AmountCase{"42", 42},
                                AmountCase{nullptr, 0}, AmountCase{1'000'000'000'000'000, 1'000'000'000'000'000}}) {
        json data = pulled("{\"payment_date\":\"2025-03-01\"}");
        data["amount"] = c.amount;
        EXPECT_EQ(column(*pulledRow(QStringLiteral("payments"), data), "amount"), SqlValue(c.stored))
            << c.amount.dump();
    }
    struct BoolCase {
        json value;
        bool stored;
    };
    // Only 1 and true, as values or as text, are read as true. Other text such as "yes" is false
    // and raises no error.
    for (const BoolCase& c : {BoolCase{1, true}, BoolCase{"1", true}, BoolCase{"true", true}, BoolCase{true, true},
                              BoolCase{0, false}, BoolCase{"0", false}, BoolCase{"yes", false},
                              BoolCase{nullptr, false}}) {
        json data = pulled("{}");
        data["is_archived"] = c.value;
        EXPECT_EQ(column(*pulledRow(QStringLiteral("customers"), data), "is_archived"), SqlValue(c.stored))
            << c.value.dump();
    }
    // An amount left out stays null here, whereas a null amount of a payment is stored as 0: the
    // default belongs to the table's column, not to the key's name.
    const auto item = pulledRow(QStringLiteral("personal_items"), pulled("{}"));
    EXPECT_EQ(column(*item, "kind"), SqlValue("plan"));
    EXPECT_EQ(column(*item, "status"), SqlValue(""));
    EXPECT_TRUE(column(*item, "amount").isNull());
}

// An empty result means the row is passed over, an exception means its data cannot be used. The
// first row also lacks its timestamps and its day, yet it is skipped and not refused, because the
// missing id decides. A required day or instant that is absent or unreadable throws, and so does a
// deleted_at of the wrong type, though that column may be null.
TEST(PulledRows, skipOrFail) {
    EXPECT_FALSE(pulledRow(QStringLiteral("debts"), json::parse("{\"shop_id\":\"s\"}")).has_value());
    EXPECT_FALSE(pulledRow(QStringLiteral("audit_logs"), pulled("{}")).has_value());
    EXPECT_THROW(pulledRow(QStringLiteral("debts"), pulled("{}")), PulledDataError);
    EXPECT_THROW(pulledRow(QStringLiteral("debts"), pulled("{\"debt_date\":\"soon\"}")), PulledDataError);
    json noTime = pulled("{}");
    noTime.erase("updated_at");
    EXPECT_THROW(pulledRow(QStringLiteral("customers"), noTime), PulledDataError);
    EXPECT_THROW(pulledRow(QStringLiteral("customers"), pulled("{\"deleted_at\":5}")), PulledDataError);
    EXPECT_THROW(pulledRow(QStringLiteral("cash_entries"), pulled("{}")), PulledDataError);
}

// The service's own form of an instant is read without Qt's parser; every
// text, in that form or near it, must come out as Qt's reading of it, or be
// refused where Qt refuses it. Days likewise against the calendar's reading.
TEST(PulledRows, instantsAndDaysAsTheGeneralReadersReadThem) {
    // Tries the form with milliseconds first and then the plain one, and gives nothing when Qt
    // accepts neither. Text without an offset is taken by Qt as local time, so its expected value
    // depends on the machine's time zone; converting to UTC makes it comparable with the stored
    // value.
    const auto qtInstant = [](const char* text) -> std::optional<SqlValue> {
        const QString q = QString::fromLatin1(text);
        QDateTime t = QDateTime::fromString(q, Qt::ISODateWithMs);
        if (!t.isValid()) t = QDateTime::fromString(q, Qt::ISODate);
        if (!t.isValid()) return std::nullopt;
        return SqlValue(t.toUTC());
    };
    // No outcome is listed beside these texts, since qtInstant decides whether each is valid and
    // what it means. A new text can be added without working out its result.
    const char* const instants[] = {
        "2025-03-01T09:30:00.000Z", "2025-03-01T09:30:00.999Z", "2024-02-29T23:59:59.001Z",
        "1969-12-31T23:59:59.500Z", "0001-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z",
        "2025-02-29T00:00:00.000Z", "2025-13-01T00:00:00.000Z", "2025-00-10T00:00:00.000Z",
        "2025-03-00T00:00:00.000Z", "0000-01-01T00:00:00.000Z", "2025-03-01T24:00:00.000Z",
        "2025-03-01T23:60:00.000Z", "2025-03-01T23:59:60.000Z", "2025-03-01T09:30:00.000z",
        "2025-03-01 09:30:00.000Z", "2025-03-01T09:30:00,000Z", "2025-03-01T09:30:00.000+05:00",
        "2025-03-01T09:30:00.000-12:45", "2025-03-01T09:30:00.000", "2025-03-01T09:30:00Z",
        "2025-03-01T09:30:00.5Z", "2025-03-01T09:30:00.123456Z", "2025-03-01T09:30Z",
        "2025-0a-01T09:30:00.000Z", "-025-03-01T09:30:00.000Z", "+2025-03-01T09:30:00.000Z",
        "2025-03-01T09:30:00.000Z ", "2025-03-01T9:30:00.000Z", "", "soon"};
    for (const char* text : instants) {
        json data = pulled("{}");
        data["updated_at"] = text;
        const std::optional<SqlValue> expected = qtInstant(text);
        if (!expected) {
            EXPECT_THROW(pulledRow(QStringLiteral("customers"), data), PulledDataError) << text;
            continue;
        }
        // Declared outside the macro so that the row outlives it. The assertion after it guards
        // the dereference, as an empty result would mean the row was skipped.
        std::optional<PulledRow> row;
        EXPECT_NO_THROW(row = pulledRow(QStringLiteral("customers"), data)) << text;
        ASSERT_TRUE(row.has_value()) << text;
        EXPECT_EQ(column(*row, "updated_at"), *expected) << text;
    }
    // Ties the readings to a fixed number of seconds, since the loop above only shows that two
    // readers agree with each other.
    EXPECT_EQ(column(*pulledRow(QStringLiteral("customers"), pulled("{}")), "created_at"),
              SqlValue(qint64(1740821400)));

    // Cuts the text to ten characters before parsing, so "2025-03-01T09:30:00Z" is read as its
    // day, while the shorter "2025-3-1" is parsed whole. Passing the parsed day through dayKey
    // gives the form in which it is stored.
    const auto calendarDay = [](const char* text) -> std::optional<QString> {
        try {
            return dayKey(parseDay(QString::fromLatin1(text).left(10)));
        } catch (const DayKeyFormatError&) {
            return std::nullopt;
        }
    };
    const char* const days[] = {"2025-03-01",  "2024-02-29", "2025-02-29", "2025-13-01", "2025-00-01",
                                "2025-03-00",  "0000-03-01", "0001-01-01", "9999-12-31", "2025-03-01T09:30:00Z",
                                "2025-3-1",    "2025-03-1x", "2025/03/01", "20250301",   "",
                                "2025-03-01 ", "soon"};
    for (const char* text : days) {
        json data = pulled("{}");
        data["debt_date"] = text;
        const std::optional<QString> expected = calendarDay(text);
        if (!expected) {
            EXPECT_THROW(pulledRow(QStringLiteral("debts"), data), PulledDataError) << text;
            continue;
        }
        std::optional<PulledRow> row;
        EXPECT_NO_THROW(row = pulledRow(QStringLiteral("debts"), data)) << text;
        ASSERT_TRUE(row.has_value()) << text;
        EXPECT_EQ(column(*row, "debt_date"), SqlValue(*expected)) << text;
    }
}

// Amounts and quantities outside what the service takes from a device: a sum
// of two such amounts is no longer an exact number of tiyin.
TEST(PulledRows, failBeyondTheBoundsTheServiceKeeps) {
    struct Case {
        const char* table;
        const char* key;
        json value;
    };
    // Amounts are refused from one past 1,000,000,000,000,000 and below zero. The quantity has a
    // lower limit: 1000000000000.000 is 1,000,000,000,000,000 thousandths, a number that would
    // still pass as an amount.
    const Case cases[] = {
        {"payments", "amount", -12.5},
        {"payments", "amount", 1'000'000'000'000'001},
        {"debts", "amount", qint64(1) << 62},
        {"debt_items", "price", 1'000'000'000'000'001},
        {"debt_items", "total", qint64(1) << 62},
        {"debt_items", "qty", "1000000000000.000"},
        {"customers", "credit_limit", 1'000'000'000'000'001},
    };
    for (const Case& c : cases) {
        // Both days are filled in so that a missing one cannot raise the same exception and hide a
        // bound that is not kept.
        json data = pulled("{\"debt_date\":\"2025-03-01\",\"payment_date\":\"2025-03-01\"}");
        data[c.key] = c.value;
        EXPECT_THROW(pulledRow(QString::fromLatin1(c.table), data), PulledDataError) << c.table << " " << c.value.dump();
    }
}

// Every whole-number column of every pushed table takes what its table says
// it holds, to the ends of that kind: a count's balances and a bill's so'm
// figure as far as any amount, stored from a pull and pushed back alike. A
// value past the ends is refused as the service refuses it.
TEST_F(SyncPayloads, everyWholeNumberColumnKeepsTheBoundsOfWhatItHolds) {
    int walked = 0;
    for (const QString& tableName : SyncTables::pushOrder()) {
        const TableInfo* table = nullptr;
        for (const TableInfo* info : tables().all) {
            if (info->actualTableName() == tableName) table = info;
        }
        ASSERT_NE(table, nullptr) << tableName.toStdString();
        for (const ColumnInfo& column : table->columns()) {
            // The columns set aside here are the ones common to synced rows, which pulled() fills
            // in below.
            if (column.kind != ColumnKind::Integer || wire_rows::isSyncedColumn(column.name)) continue;
            // An integer column that does not say what it holds stops the test, so a new one has
            // to declare its kind before its bounds can be walked.
            ASSERT_TRUE(column.holds.has_value()) << column.name;
            ++walked;
            for (const wire_rows::EdgeValue& edge : wire_rows::edgeValues(*column.holds)) {
                SCOPED_TRACE(tableName.toStdString() + "." + column.name + " = " + edge.sent.dump());
                // The order matters: wireRow gives a full row for the table, pulled() then sets
                // the id, shop and timestamps, and the edge value goes in last so that nothing
                // overwrites it.
                json data = wire_rows::wireRow(*table, kId, kId);
                data.update(pulled("{}"));
                data[wire_rows::wireKey(column)] = edge.sent;
                if (!edge.inBounds) {
                    EXPECT_THROW(pulledRow(tableName, data), PulledDataError);
                    continue;
                }
                // Each edge value starts from an empty table, so the row read back can only be the
                // one just stored.
                m_c->exec(QStringLiteral("DELETE FROM \"%1\"").arg(tableName));
                upsertPulledRow(*m_c, *pulledRow(tableName, data));
                Statement stored = m_c->prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(tableName));
                stored.bind(1, QString::fromLatin1(kId));
                ASSERT_TRUE(stored.step());
                // Compares with the value as it was sent, so a change made on the way in or on the
                // way out fails here.
                EXPECT_EQ(pushPayload(tableName, stored.row())[wire_rows::wireKey(column)], edge.sent);
            }
        }
    }
    // Keeps the test from passing without having checked anything, should the filter above or the
    // table list stop matching columns.
    EXPECT_GE(walked, 20);
}

// A pulled row's values in the forms the file does not keep (a fraction of
// a second, a day with its time, a quantity's short digits, a flag as a
// number, a tag that is no text, a text left out): each field reads from the
// row in memory as from the row stored and read back, synced columns too,
// and the fields the wire form of a stored row lacks are none.
TEST_F(SyncPayloads, aPulledRowReadsInMemoryAsStored) {
    for (const QString& tableName : SyncTables::pushOrder()) {
        SCOPED_TRACE(tableName.toStdString());
        const TableInfo* table = nullptr;
        for (const TableInfo* info : tables().all) {
            if (info->actualTableName() == tableName) table = info;
        }
        ASSERT_NE(table, nullptr);
        json data = wire_rows::wireRow(*table, kId, kId);
        data.update(pulled("{\"created_at\":\"2025-03-01T09:30:00.750Z\",\"version\":3,"
                           "\"deleted_at\":\"2025-03-02T10:00:00.500Z\"}"));
        // Takes at most one nullable text column per table, recognised by the filler "x" from
        // wireRow. Leaving out one is enough to test an absent key, and the other texts keep their
        // values.
        json::array_t leftOut;
        for (const ColumnInfo& column : table->columns()) {
            const std::string key = wire_rows::wireKey(column);
            if (wire_rows::isSyncedColumn(column.name) || !data.contains(key)) continue;
            // The quantity and the tags are picked out by key before the column's kind is looked
            // at. Each replacement is valid but differs from the stored form: "1.5" comes back as
            // "1.500", the tag 5 as "5" and the flag 1 as true.
            if (key == "qty") data[key] = "1.5";
            else if (key == "tags") data[key] = json::array({"vip", 5});
            else if (column.kind == ColumnKind::Boolean) data[key] = 1;
            else if (column.kind == ColumnKind::Instant) data[key] = "2025-03-01T09:30:00.250Z";
            else if (isDayColumn(QString::fromStdString(key))) data[key] = "2025-03-01T00:00:00Z";
            else if (column.nullable && data[key] == "x" && leftOut.empty()) leftOut.push_back(key);
        }
        for (const json& key : leftOut) data.erase(key.get<std::string>());
        const std::optional<PulledRow> row = pulledRow(tableName, data);
        ASSERT_TRUE(row.has_value());
        upsertPulledRow(*m_c, *row);
        Statement stored = m_c->prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE id = ?1").arg(tableName));
        stored.bind(1, QString::fromLatin1(kId));
        ASSERT_TRUE(stored.step());
        // The payload of the stored row is the expected reading, but it has none of the columns
        // common to synced rows, so these are added by hand. The timestamps come from the stored
        // seconds, which drops the fraction: 09:30:00.750 is expected as 09:30:00.000.
        json wire(pushPayload(tableName, stored.row()));
        for (const char* key : {"created_at", "updated_at", "deleted_at"}) {
            wire[key] = isoInstant(instantFromSeconds(stored.row().integer(key))).toStdString();
        }
        wire["id"] = kId;
        wire["shop_id"] = "s";
        wire["version"] = 3;
        bool differs = false;
        for (auto it = wire.begin(); it != wire.end(); ++it) {
            // Comparing optionals keeps a null apart from a missing field: a column stored as null
            // must read as a JSON null, not as nothing.
            EXPECT_EQ(wireValue(*row, it.key()), std::optional<json>(it.value())) << it.key();
            differs = differs || !data.contains(it.key()) || data[it.key()] != it.value();
        }
        // At least one field must have changed its form on the way, or the comparison would hold
        // even for a reader that returned the sent JSON untouched.
        EXPECT_TRUE(differs);
        // The local flag and the stored name of the quantity are no wire fields; the quantity is
        // found only under "qty".
        for (const char* none : {"is_synced", "qty_milli", "no_such_field"}) {
            EXPECT_EQ(wireValue(*row, none), std::nullopt) << none;
        }
        // These two debt columns exist locally but are not part of a pushed debt, so the in-memory
        // reading must not offer them either.
        if (tableName == QLatin1String("debts")) {
            EXPECT_EQ(wireValue(*row, "remaining"), std::nullopt);
            EXPECT_EQ(wireValue(*row, "number"), std::nullopt);
        }
    }
}

// The second pull has the same id, so it replaces the first row and the count stays 1. Its null
// deleted_at must clear the stored one; if nulls were passed over, a customer restored on the
// service would stay deleted here.
TEST_F(SyncPayloads, pulledRowsReplaceLocalRowsWhole) {
    json data = pulled("{\"full_name\":\"Ali\",\"tags\":[\"vip\"],\"deleted_at\":\"2025-03-02T00:00:00Z\"}");
    upsertPulledRow(*m_c, *pulledRow(QStringLiteral("customers"), data));
    EXPECT_EQ(m_c->scalar(QStringLiteral("SELECT tags FROM customers"))->toText(), QStringLiteral("[\"vip\"]"));
    EXPECT_FALSE(m_c->scalar(QStringLiteral("SELECT deleted_at FROM customers"))->isNull());
    data["deleted_at"] = nullptr;
    data["full_name"] = "Alisher";
    upsertPulledRow(*m_c, *pulledRow(QStringLiteral("customers"), data));
    EXPECT_TRUE(m_c->scalar(QStringLiteral("SELECT deleted_at FROM customers"))->isNull());
    EXPECT_EQ(m_c->scalar(QStringLiteral("SELECT full_name FROM customers"))->toText(), QStringLiteral("Alisher"));
    EXPECT_EQ(m_c->scalar(QStringLiteral("SELECT COUNT(*) FROM customers"))->toInteger(), 1);

    // A malformed id is expected to fail with InvalidDataException, not with the PulledDataError
    // that unreadable values give.
    data["id"] = "short";
    EXPECT_THROW(upsertPulledRow(*m_c, *pulledRow(QStringLiteral("customers"), data)), InvalidDataException);
}

}  // namespace
}  // namespace borvik
