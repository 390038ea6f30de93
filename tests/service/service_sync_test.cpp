// Sync over loopback: push results, derived rows, paged pulls, shop isolation
// and the error envelope of bad input.

#include "service/service_fixture.h"

#include "data/local/tables.h"
#include "data/sync/sync_payloads.h"
#include "support/wire_rows.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <map>
#include <set>
#include <memory>

namespace borvik::service::test {
namespace {

using wire_rows::EdgeValue;

// The helpers are static and reach the service through service(), so a test keeps apart from the
// others by registering a shop of its own with newShop(). That is what lets a test expect exact
// cursors, row counts and debt numbers. A test that wrote to another test's shop would break those
// expectations.
class ServiceSync : public SharedServiceTest {
protected:
    static Account newShop() { return registerShop(service(), nextNumber()); }
    // Creates the seller with the owner's token, then signs in as that seller, because the tests
    // need an access token of the seller's own. The phone is the prefix plus seven digits: number
    // 42 gives 1000042, so the phone is +998951000042. Adding 1000000 keeps the length constant
    // for numbers below 9000000.
    static Account addSeller(const Account& owner) {
        const std::string phone = "+99895" + std::to_string(1000000 + nextNumber());
        const Reply r = service().call("POST", "/api/v1/users",
                                      json{{"full_name", "Seller"}, {"phone", phone}, {"password", "seller1"}}, owner.access);
        // The function returns an Account, so gtest's ASSERT macros, which return without a value,
        // cannot be used here. Throwing ends the test with the service's answer as its message.
        if (r.status != 201) throw std::runtime_error(r.body.dump());
        return login(service(), phone, "seller1");
    }
    // For pushes of exactly one change. The checks are EXPECT and not ASSERT because the function
    // returns a value, and they print the whole body so a failure shows the service's error. A
    // test that pushes several changes has to walk the results itself.
    static json onlyResult(const Reply& r) {
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.data()["results"].size(), 1u) << r.body;
        return r.data()["results"][0];
    }
    struct Refused {
        const char* name;
        json change;
        const char* reason;  // how the refusal's reason begins
    };
    // Each change alone is refused for its reason, and none reaches the shop.
    static void expectRefused(const Account& a, const std::vector<Refused>& cases) {
        // Taken before the first case, so that the pull at the end starts from this cursor and
        // sees only what the refused changes might have written.
        const PullAll before = pullAll(service(), a.access);
        for (const Refused& k : cases) {
            SCOPED_TRACE(k.name);
            // One push for each case, so a refusal cannot come from a neighbouring change in the
            // same push.
            const json r = onlyResult(push(service(), a.access, {k.change}));
            EXPECT_EQ(r["status"], "rejected");
            // rfind with position 0 is a starts-with test: it can match only at the start and
            // gives npos otherwise. The expected text "INVALID_DATA: amount" therefore accepts
            // whatever detail follows it. A missing reason reads as empty text and fails the
            // check.
            EXPECT_EQ(r.value("reason", "").rfind(k.reason, 0), 0u) << r;
        }
        // Checked once after all cases, so a failure here says that one of them wrote something,
        // but not which one.
        EXPECT_TRUE(pullAll(service(), a.access, before.cursor).changes.empty());
    }
    // The latest pulled data of each row, by id.
    static std::map<std::string, json> rowsById(const PullAll& all) {
        // Later changes overwrite earlier ones with the same id, so the result depends on the
        // pull's order. Rows of all tables share this one map; callers tell them apart by their
        // columns, for example an allocation by its payment_id.
        std::map<std::string, json> rows;
        for (const json& c : all.changes) rows[c["data"]["id"].get<std::string>()] = c["data"];
        return rows;
    }

};

// The changes here carry no base_version, so they are judged by version alone: a higher version
// than the stored one is applied, an equal or lower one is a conflict that reports the stored
// version.
TEST_P(ServiceSync, appliesNewerVersionsAndKeepsTheServerVersionOtherwise) {
    const Account a = newShop();
    const std::string id = newRowId();
    json first = onlyResult(push(service(), a.access, {change("customers", id, "insert", 1, customerData("Aziz"))}));
    EXPECT_EQ(first["status"], "applied");
    EXPECT_EQ(first["server_version"], 1);

    struct Case {
        const char* name;
        long long version;
        const char* fullName;
        const char* status;
        long long serverVersion;
    };
    // The order matters, since each case meets the version the one before it left. The row starts
    // at 1: version 1 ties and conflicts, 2 is applied, 1 is now older and conflicts with 2, and 7
    // is applied and stored as 7, with the gap kept.
    const Case cases[] = {
        {"same version again", 1, "Stale", "conflict", 1},
        {"next version", 2, "Aziz aka", "applied", 2},
        {"older version", 1, "Older", "conflict", 2},
        {"a version jump", 7, "Aziz 7", "applied", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json r = onlyResult(push(service(), a.access, {change("customers", id, "update", c.version, customerData(c.fullName))}));
        EXPECT_EQ(r["status"], c.status);
        EXPECT_EQ(r["server_version"], c.serverVersion);
    }
    const auto rows = rowsById(pullAll(service(), a.access));
    ASSERT_EQ(rows.count(id), 1u);
    // The last applied change set both values, so this also shows that neither conflicting push,
    // "Stale" or "Older", left its name behind.
    EXPECT_EQ(rows.at(id)["full_name"], "Aziz 7");
    EXPECT_EQ(rows.at(id)["version"], 7);
    EXPECT_EQ(rows.at(id)["shop_id"], a.shopId);

    // A delete keeps the data and marks the row deleted.
    EXPECT_EQ(onlyResult(push(service(), a.access, {change("customers", id, "delete", 8, customerData("Aziz 7"))}))["status"], "applied");
    const PullAll after = pullAll(service(), a.access);
    // An ASSERT, because back() on an empty list is undefined. The deleted row is expected last
    // because it is the latest write, and the pull hands rows out in the order they were written.
    ASSERT_FALSE(after.changes.empty());
    EXPECT_EQ(after.changes.back()["op"], "delete");
    EXPECT_TRUE(after.changes.back()["data"]["deleted_at"].is_string());
}

// A change made from a base is applied only over the very row it was made
// from, whatever version it carries; a retry is known by its change id.
TEST_P(ServiceSync, judgesChangesByTheirBaseAndKnowsRetriesByTheirId) {
    const Account a = newShop();
    const std::string id = newRowId();
    // Builds a change of the one row this test works on. Version 1 becomes an insert and any other
    // version an update. A missing base or a null list of earlier ids is left out of the JSON
    // altogether, and an absent base_version is what makes the service judge by version alone.
    const auto based = [&](long long version, std::optional<long long> base, const std::string& changeId,
                           const char* name, json earlier = nullptr) {
        json c = change("customers", id, version == 1 ? "insert" : "update", version, customerData(name));
        if (base) c["base_version"] = *base;
        c["change_id"] = changeId;
        if (!earlier.is_null()) c["earlier_change_ids"] = earlier;
        return c;
    };
    struct Case {
        const char* name;
        json change;
        const char* status;
        long long serverVersion;
        const char* stored;  // the name the shop holds afterwards
    };
    // Cases build on each other; the stored version runs 1, 1, 2, 2, 2, 3, 4, 4, 5, 5. "d-1"
    // carries version 3 over a stored 2 and still conflicts, as its base is 1. "c-3" carries 50
    // from base 2 and is stored as 3. "c-4" also has base 2 while 3 is stored, but it names "c-3",
    // which wrote version 3, so it is applied as 4. "d-3" has the same base and names an unknown
    // id, so it conflicts.
    const Case cases[] = {
        {"a new row from no copy", based(1, 0, "c-1", "Aziz"), "applied", 1, "Aziz"},
        {"the same change again, its answer lost", based(1, 0, "c-1", "Aziz"), "applied", 1, "Aziz"},
        {"an edit from the stored version", based(2, 1, "c-2", "Aziz 2"), "applied", 2, "Aziz 2"},
        {"two edits on another device from version 1", based(3, 1, "d-1", "Other"), "conflict", 2, "Aziz 2"},
        {"an edit from version 1 in the same second", based(2, 1, "d-2", "Other"), "conflict", 2, "Aziz 2"},
        {"a version far ahead counts one accepted change", based(50, 2, "c-3", "Aziz 3"), "applied", 3, "Aziz 3"},
        {"an edit made while its earlier change was out", based(4, 2, "c-4", "Aziz 4", json::array({"c-3"})),
         "applied", 4, "Aziz 4"},
        {"earlier ids of another device's change do not count", based(5, 2, "d-3", "Other", json::array({"x"})),
         "conflict", 4, "Aziz 4"},
        {"without a base the higher version wins", change("customers", id, "update", 5, customerData("Old app")),
         "applied", 5, "Old app"},
        {"without a base a tie is a conflict", change("customers", id, "update", 5, customerData("Old tie")),
         "conflict", 5, "Old app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the cursor is used: it marks the point after which a case that writes nothing must
        // bring no change.
        const PullAll before = pullAll(service(), a.access);
        const json r = onlyResult(push(service(), a.access, {c.change}));
        EXPECT_EQ(r["status"], c.status) << r;
        EXPECT_EQ(r["server_version"], c.serverVersion);
        if (std::string(c.status) == "conflict") {
            // The service's row comes with the answer, as a pull would give it.
            ASSERT_TRUE(r.contains("server_row")) << r;
            EXPECT_EQ(r["server_row"]["full_name"], c.stored);
            EXPECT_EQ(r["server_row"]["version"], c.serverVersion);
        }
        const std::map<std::string, json> rows = rowsById(pullAll(service(), a.access));
        // at() throws for a missing id, so the row's presence is asserted before its fields are
        // read.
        ASSERT_EQ(rows.count(id), 1u);
        EXPECT_EQ(rows.at(id)["full_name"], c.stored);
        EXPECT_EQ(rows.at(id)["version"], c.serverVersion);
        // Nothing written means nothing handed out again.
        if (std::string(c.status) != "applied" || std::string(c.name).find("lost") != std::string::npos) {
            // The repeated "c-1" is answered applied although it writes nothing, so its status
            // alone cannot select it. It is picked by the word "lost" in its case name; renaming
            // that case without the word would drop this check.
            EXPECT_TRUE(pullAll(service(), a.access, before.cursor).changes.empty());
        }
    }
    // The shop holds version 5 after the cases above, so version 6 would be acceptable and only
    // the base of -1 can be the cause of the refusal.
    const json badBase = based(6, -1, "c-6", "Bad");
    // Version 6 from base 5 fits the stored row exactly, which leaves the id of 65 characters as
    // the only ground for refusal.
    const json badId = [&] {
        json c = based(6, 5, "c-6", "Bad");
        c["change_id"] = std::string(65, 'x');
        return c;
    }();
    expectRefused(a, {{"a negative base", badBase, "INVALID_CHANGE"},
                      {"a change id too long", badId, "INVALID_CHANGE"},
                      {"earlier ids not a list", based(6, 5, "c-6", "Bad", json("c-5")), "INVALID_CHANGE"}});
}

// A retry whose answer was lost is still known once other changes moved the
// row on, as long as each of them was made from the row the retried change
// wrote: it is answered applied, with the version it wrote, and nothing is
// written. A change that had not seen it (an older app's, judged by version
// alone) leaves the retry a conflict.
TEST_P(ServiceSync, knowsARetryAfterTheRowMovedOnFromIt) {
    const Account a = newShop();
    const std::string id = newRowId();
    // Same rules as a change built from a copy on a device: version 1 is an insert, and a base or
    // a list of earlier ids that is not given stays out of the JSON. Calling it twice with the
    // same arguments gives the same change id, which is how the cases below express a retry.
    const auto based = [&](long long version, std::optional<long long> base, const std::string& changeId,
                           const char* name, json earlier = nullptr) {
        json c = change("customers", id, version == 1 ? "insert" : "update", version, customerData(name));
        if (base) c["base_version"] = *base;
        c["change_id"] = changeId;
        if (!earlier.is_null()) c["earlier_change_ids"] = earlier;
        return c;
    };
    // The answer's version and the stored version are separate fields because they differ for a
    // recognised retry: it is told the version it once wrote, while the shop already holds a later
    // one.
    struct Case {
        const char* name;
        json change;
        const char* status;
        long long serverVersion;  // in the answer
        const char* stored;       // the name the shop holds afterwards
        long long storedVersion;
    };
    // Stored versions run 1, 2, 3, 3, 3, 4, 4, 4, 5, 5. When "a-2" comes again after "b-1", the
    // answer is applied with version 2 and the shop keeps "Aziz 8000" at 3. "c-1" has the same
    // version and base as "a-2" but an unknown id, and conflicts, so it is the id that makes a
    // retry. The edit without a base then writes version 5 and breaks the chain: the next "a-2"
    // conflicts.
    const Case cases[] = {
        {"a new row", based(1, 0, "a-1", "Aziz"), "applied", 1, "Aziz", 1},
        {"a's edit, its answer lost", based(2, 1, "a-2", "Aziz 7000"), "applied", 2, "Aziz 7000", 2},
        {"b's edit made from a's row", based(3, 2, "b-1", "Aziz 8000"), "applied", 3, "Aziz 8000", 3},
        {"a's edit retried", based(2, 1, "a-2", "Aziz 7000"), "applied", 2, "Aziz 8000", 3},
        {"the first insert retried", based(1, 0, "a-1", "Aziz"), "applied", 1, "Aziz 8000", 3},
        {"b's edit made while its earlier one was out", based(4, 2, "b-2", "Aziz 9000", json::array({"b-1"})),
         "applied", 4, "Aziz 9000", 4},
        {"a's edit retried again", based(2, 1, "a-2", "Aziz 7000"), "applied", 2, "Aziz 9000", 4},
        {"an unknown change from an old base", based(2, 1, "c-1", "Other"), "conflict", 4, "Aziz 9000", 4},
        {"an older app's edit, judged by its version", change("customers", id, "update", 5, customerData("Old app")),
         "applied", 5, "Old app", 5},
        {"a's edit retried after a write that never saw it", based(2, 1, "a-2", "Aziz 7000"), "conflict", 5,
         "Old app", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PullAll before = pullAll(service(), a.access);
        const json r = onlyResult(push(service(), a.access, {c.change}));
        EXPECT_EQ(r["status"], c.status) << r;
        EXPECT_EQ(r["server_version"], c.serverVersion);
        const std::map<std::string, json> rows = rowsById(pullAll(service(), a.access));
        ASSERT_EQ(rows.count(id), 1u);
        EXPECT_EQ(rows.at(id)["full_name"], c.stored);
        EXPECT_EQ(rows.at(id)["version"], c.storedVersion);
        // Selected by the word "retried" in the case name, so the names are part of the test. It
        // covers the recognised retries and also the last one, which ends as a conflict; in both
        // outcomes the pull from the old cursor must be empty.
        if (std::string(c.name).find("retried") != std::string::npos) {
            EXPECT_TRUE(pullAll(service(), a.access, before.cursor).changes.empty());
        }
    }

    // Only the last writes' changes are kept: a retry after that many more
    // writes of the row is judged by its base again.
    long long version = 5;
    // The counter and the version move together: "d-0" writes version 6 from base 5, "d-1" writes
    // 7 from base 6, and so on. With N for kMaxSeenChanges this makes N + 2 writes, "d-0" to
    // "d-(N+1)", each made from the one before it.
    for (std::size_t i = 0; i < kMaxSeenChanges + 2; ++i, ++version) {
        const json r = onlyResult(
            push(service(), a.access, {based(version + 1, version, "d-" + std::to_string(i), "Many")}));
        // Stops at once, because every later round takes this version as its base and would only
        // fail in turn.
        ASSERT_EQ(r["status"], "applied") << r;
    }
    // These two retries sit on either side of the limit. Both repeat the version and base of the
    // original change. "d-1" is followed by N further writes and must still be known; "d-0" is
    // followed by N + 1, is forgotten, and its base 5 is far behind the stored version. The first
    // retry writes nothing, so it does not disturb the second.
    EXPECT_EQ(onlyResult(push(service(), a.access, {based(7, 6, "d-1", "Many")}))["status"], "applied");
    EXPECT_EQ(onlyResult(push(service(), a.access, {based(6, 5, "d-0", "Many")}))["status"], "conflict");
}

// A seller's rights depend on the table, on the operation and on whether the shop already holds
// the row. Each refused change carries a version high enough to be applied, so the role is the
// only ground left for refusing it.
TEST_P(ServiceSync, refusesWhatASellerMayNotDo) {
    const Account owner = newShop();
    const Account seller = addSeller(owner);
    const std::string customer = newRowId();
    const std::string debt = newRowId();
    // These two ids are kept by name because the rows are looked up and pushed again after the
    // table of cases; ids used once are made in place.
    const std::string newPayment = newRowId(), newDebt = newRowId();
    ASSERT_EQ(onlyResult(push(service(), owner.access, {change("customers", customer, "insert", 1, customerData("C"))}))["status"], "applied");
    ASSERT_EQ(onlyResult(push(service(), owner.access, {change("debts", debt, "insert", 1, debtData(customer, 5000, "2025-03-01"))}))["status"], "applied");

    struct Case {
        const char* name;
        json change;
        const char* status;
    };
    // Deleting the held customer is refused, while a payment the shop has never seen may arrive as
    // a delete, and a new debt may arrive cancelled. The refused cancel at version 2 leaves the
    // debt at 1, so the later edit at version 3 is still newer and is applied.
    const std::vector<Case> cases = {
        {"delete a customer", change("customers", customer, "delete", 2, customerData("C")), "rejected"},
        {"cancel a debt", change("debts", debt, "update", 2, debtData(customer, 5000, "2025-03-01", "cancelled")), "rejected"},
        {"a cash entry", change("cash_accounts", newRowId(), "insert", 1,
                                json{{"name", "Till"}, {"kind", "cash"}, {"currency", "UZS"}, {"is_archived", false}, {"sort_order", 0}}),
         "rejected"},
        {"a personal item", change("personal_items", newRowId(), "insert", 1,
                                   json{{"kind", "plan"}, {"title", "T"}, {"subtitle", nullptr}, {"status", ""}, {"item_date", nullptr},
                                        {"repeat_yearly", false}, {"amount", nullptr}, {"note", nullptr}}),
         "rejected"},
        {"record a payment", change("payments", newRowId(), "insert", 1, paymentData(customer, 1000, "2025-03-02")), "applied"},
        // Made and discarded on the seller's device before it was ever sent.
        {"a new payment sent deleted", change("payments", newPayment, "delete", 2, paymentData(customer, 700, "2025-03-02")),
         "applied"},
        {"a new debt sent cancelled", change("debts", newDebt, "update", 2, debtData(customer, 900, "2025-03-01", "cancelled")),
         "applied"},
        {"edit a debt", change("debts", debt, "update", 3, debtData(customer, 6000, "2025-03-01")), "applied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const json r = onlyResult(push(service(), seller.access, {c.change}));
        EXPECT_EQ(r["status"], c.status) << r;
        // Other refusals, such as bad data, would also give "rejected". The prefix makes sure that
        // the role was the cause.
        if (std::string(c.status) == "rejected") {
            EXPECT_EQ(r["reason"].get<std::string>().rfind("ROLE_FORBIDDEN", 0), 0u) << r;
        }
    }
    // The owner may do what the seller may not.
    EXPECT_EQ(onlyResult(push(service(), owner.access, {change("debts", debt, "update", 4, debtData(customer, 6000, "2025-03-01", "cancelled"))}))["status"], "applied");
    const auto rows = rowsById(pullAll(service(), owner.access));
    // The seller's refused delete must leave no mark on the customer.
    EXPECT_EQ(rows.at(customer)["deleted_at"], nullptr);
    EXPECT_EQ(rows.at(debt)["status"], "cancelled");
    // The customer also has a payment of 1000, yet the cancelled debt shows its full 6000 as
    // remaining, and the cancelled debt of 900 its full 900. Payments are therefore not spread
    // over cancelled debts.
    EXPECT_EQ(rows.at(debt)["remaining"], 6000);
    EXPECT_TRUE(rows.at(newPayment)["deleted_at"].is_string());
    EXPECT_EQ(rows.at(newDebt)["status"], "cancelled");
    EXPECT_EQ(rows.at(newDebt)["remaining"], 900);
    // Once the shop holds them, the seller may neither bring them back nor delete them.
    EXPECT_EQ(onlyResult(push(service(), seller.access, {change("debts", newDebt, "update", 3, debtData(customer, 900, "2025-03-01"))}))["status"],
              "rejected");
    EXPECT_EQ(onlyResult(push(service(), seller.access, {change("debts", newDebt, "delete", 3, debtData(customer, 900, "2025-03-01", "cancelled"))}))["status"],
              "rejected");

    // Nor undo a delete: not the owner's delete of a debt, nor a row that came deleted.
    ASSERT_EQ(onlyResult(push(service(), owner.access, {change("debts", debt, "delete", 5, debtData(customer, 6000, "2025-03-01", "cancelled"))}))["status"],
              "applied");
    // Each version is one above the last one pushed for that row, 5 for the debt and 2 for the
    // payment, so a plain version check would let both through. The debt stays cancelled in the
    // pushed data, which leaves bringing the row back as the only forbidden step.
    const std::vector<std::pair<const char*, json>> revivals = {
        {"the owner's deleted debt", change("debts", debt, "update", 6, debtData(customer, 6000, "2025-03-01", "cancelled"))},
        {"a payment that came deleted", change("payments", newPayment, "update", 3, paymentData(customer, 700, "2025-03-02"))},
    };
    for (const auto& [name, revival] : revivals) {
        SCOPED_TRACE(name);
        const json r = onlyResult(push(service(), seller.access, {revival}));
        EXPECT_EQ(r["status"], "rejected") << r;
        EXPECT_EQ(r.value("reason", "").rfind("ROLE_FORBIDDEN", 0), 0u) << r;
    }
    // Pulled again with the owner's token, so the check is on what the shop holds and not only on
    // the answers the seller got.
    const auto after = rowsById(pullAll(service(), owner.access));
    EXPECT_TRUE(after.at(debt)["deleted_at"].is_string());
    EXPECT_TRUE(after.at(newPayment)["deleted_at"].is_string());
}

// A version far above the stored one is taken as a bounded step up, so a
// seller cannot push a row beyond every version the owner could still send.
TEST_P(ServiceSync, boundsHowFarAPushedVersionRises) {
    const Account owner = newShop();
    const Account seller = addSeller(owner);
    const std::string id = newRowId(), fresh = newRowId();
    ASSERT_EQ(onlyResult(push(service(), owner.access, {change("customers", id, "insert", 1, customerData("C"))}))["status"], "applied");

    // This is 9007199254740992. The LL suffix is needed because shifting a plain 32-bit int by 53
    // places is undefined.
    const long long huge = 1LL << 53;
    const json jumped = onlyResult(push(service(), seller.access, {change("customers", id, "update", huge, customerData("Frozen"))}));
    EXPECT_EQ(jumped["status"], "applied");
    const long long stored = jumped["server_version"].get<long long>();
    // The stored row was at 1, so the pushed version may land anywhere from 2 to 1001. The exact
    // step is left open; only the rise and its bound are fixed here.
    EXPECT_GT(stored, 1);
    EXPECT_LE(stored, 1 + 1000);
    const json inserted = onlyResult(push(service(), seller.access, {change("customers", fresh, "insert", huge, customerData("New"))}));
    EXPECT_EQ(inserted["status"], "applied");
    // A new row has no stored version to rise from, so the bound counts from zero: at most 1000,
    // not 1001.
    EXPECT_LE(inserted["server_version"].get<long long>(), 1000);

    // The owner's next edit, one above what the pull hands out, wins.
    const auto rows = rowsById(pullAll(service(), owner.access));
    // The pull has to show the same version the seller's answer named, since the owner's device
    // works out its next version from the pulled one. Were they different, the push below would
    // prove nothing.
    ASSERT_EQ(rows.at(id)["version"].get<long long>(), stored);
    const json owners = onlyResult(push(service(), owner.access, {change("customers", id, "update", stored + 1, customerData("Owner's"))}));
    EXPECT_EQ(owners["status"], "applied") << owners;
    EXPECT_EQ(rowsById(pullAll(service(), owner.access)).at(id)["full_name"], "Owner's");
}

// Spreading a customer's payments again rewrites only the allocations that
// changed: a payment's share that moves away and back takes its old row
// again instead of leaving a deleted row behind each time.
TEST_P(ServiceSync, keepsAllocationRowsAcrossRepeatedSpreads) {
    const Account a = newShop();
    const std::string c = newRowId(), debtA = newRowId(), debtB = newRowId(), pay = newRowId();
    // Within a push the customer stands before its debt and payment, because a row whose parent
    // the shop does not hold is refused. The payment's 400 starts out wholly on debtA.
    ASSERT_EQ(push(service(), a.access, {change("customers", c, "insert", 1, customerData("C")),
                                         change("debts", debtA, "insert", 1, debtData(c, 1000, "2025-03-02")),
                                         change("payments", pay, "insert", 1, paymentData(c, 400, "2025-03-03"))})
                  .status,
              200);
    // An earlier debt comes and goes: the payment's share moves to it and back.
    long long version = 1;
    // debtB is dated a day before debtA, and the older debt is paid first. While it exists it
    // takes 300 of the 400 and leaves 100 on debtA; once it is deleted the whole 400 returns.
    // These changes carry no base, so the version must rise before every push: 2 and 3 in the
    // first round, 10 and 11 in the fifth. From the second round on, the update brings the deleted
    // debt back.
    for (int round = 0; round < 5; ++round) {
        ++version;
        ASSERT_EQ(onlyResult(push(service(), a.access, {change("debts", debtB, round == 0 ? "insert" : "update", version,
                                                               debtData(c, 300, "2025-03-01"))}))["status"],
                  "applied");
        ++version;
        ASSERT_EQ(onlyResult(push(service(), a.access, {change("debts", debtB, "delete", version, debtData(c, 300, "2025-03-01"))}))["status"],
                  "applied");
    }
    std::map<std::string, json> allocations;
    // Other tables are skipped, and deleted allocations are kept on purpose, since the number of
    // rows left behind is what is being measured.
    for (const json& ch : pullAll(service(), a.access).changes) {
        if (ch["table"] == "payment_allocations") allocations[ch["id"].get<std::string>()] = ch["data"];
    }
    // One row for the share on each debt is enough however often the share moves. A fresh row for
    // each return would go past two within these five rounds.
    EXPECT_LE(allocations.size(), 2u);
    int live = 0;
    for (const auto& [id, data] : allocations) {
        if (data["deleted_at"].is_null()) {
            ++live;
            EXPECT_EQ(data["debt_id"], debtA);
            EXPECT_EQ(data["amount"], 400);
        }
    }
    // Only debtA's share may be live at the end. The count is needed because the checks inside the
    // loop would pass untouched if no live allocation were found.
    EXPECT_EQ(live, 1);
}

// A push stores each row it changes once, its derived values included: every
// store of a row takes a sequence number, so the shop's cursor counts them.
// The second push moves a debt to another customer and changes it twice, and
// both customers' spreads must still see it where it ended.
TEST_P(ServiceSync, storesEachRowOncePerPushWithItsDerivedValues) {
    // Quotes and backslashes come back as they went, however the store sends rows together.
    const std::string kQuoted = "One \"quoted\" \\ {a,b}";
    const Account a = newShop();
    const std::string c1 = newRowId(), c2 = newRowId(), d1 = newRowId(), d2 = newRowId(), p1 = newRowId(),
                      p2 = newRowId();
    // The payment of 1200 goes to the older debt first: d1 takes 1000 and is closed, and d2 takes
    // the other 200 of its 500, leaving 300 and the status "partial". Both debts are changed by
    // the spread after being pushed, and must still be stored only once.
    const Reply first = push(service(), a.access,
                             {change("customers", c1, "insert", 1, customerData(kQuoted)),
                              change("customers", c2, "insert", 1, customerData("Two")),
                              change("debts", d1, "insert", 1, debtData(c1, 1000, "2025-03-01")),
                              change("debts", d2, "insert", 1, debtData(c1, 500, "2025-03-02")),
                              change("payments", p1, "insert", 1, paymentData(c1, 1200, "2025-03-03"))});
    ASSERT_EQ(first.status, 200) << first.body;
    const PullAll afterFirst = pullAll(service(), a.access);
    // Two customers, two debts, a payment and its two allocations.
    EXPECT_EQ(afterFirst.changes.size(), 7u);
    // Seven rows with one sequence number each. If a debt were stored once as pushed and again
    // with its remaining amount, the cursor would stand above 7.
    EXPECT_EQ(afterFirst.cursor, "7");
    std::map<std::string, json> rows = rowsById(afterFirst);
    EXPECT_EQ(rows.at(c1)["full_name"], kQuoted);
    EXPECT_EQ(rows.at(d1)["remaining"], 0);
    EXPECT_EQ(rows.at(d1)["status"], "closed");
    EXPECT_EQ(rows.at(d2)["remaining"], 300);
    EXPECT_EQ(rows.at(d2)["status"], "partial");

    // d2 leaves c1 for c2 in the first change and grows to 800 in the second, so only its final
    // state should reach the spreads. For c2, the new payment of 100 leaves 700 of the 800. For
    // c1, the first payment still covers d1, and the 200 it had on d2 is no longer placed
    // anywhere.
    const Reply second = push(service(), a.access,
                              {change("debts", d2, "update", 2, debtData(c2, 500, "2025-03-02")),
                               change("debts", d2, "update", 3, debtData(c2, 800, "2025-03-02")),
                               change("payments", p2, "insert", 1, paymentData(c2, 100, "2025-03-04"))});
    ASSERT_EQ(second.status, 200) << second.body;
    // Every change keeps its own result, also the two of d2, which together lead to a single
    // stored row.
    for (const json& r : second.data()["results"]) EXPECT_EQ(r["status"], "applied") << r;
    const PullAll afterSecond = pullAll(service(), a.access, afterFirst.cursor);
    // The moved debt, the new payment, its allocation, and the first payment's
    // share of the moved debt deleted.
    EXPECT_EQ(afterSecond.changes.size(), 4u);
    // The first push ended at 7 and four more rows are stored, which gives 11. d1 is not among
    // them: its remaining amount is 0 before and after, so it is not written again.
    EXPECT_EQ(afterSecond.cursor, "11");
    // A pull from the start, because d1 did not change in the second push and would be missing
    // from the pull after the first cursor.
    rows = rowsById(pullAll(service(), a.access));
    EXPECT_EQ(rows.at(d2)["customer_id"], c2);
    EXPECT_EQ(rows.at(d2)["amount"], 800);
    EXPECT_EQ(rows.at(d2)["version"], 3);
    EXPECT_EQ(rows.at(d2)["remaining"], 700);
    EXPECT_EQ(rows.at(d2)["status"], "partial");
    EXPECT_EQ(rows.at(d1)["remaining"], 0);
    std::map<std::string, long long> liveShares;  // payment -> its live allocations' total
    for (const auto& [id, data] : rows) {
        // rowsById mixes all tables, so an allocation is recognised by having both a payment and a
        // debt. Deleted shares are left out, which drops the first payment's former share of d2.
        if (data.contains("payment_id") && data.contains("debt_id") && data["deleted_at"].is_null()) {
            liveShares[data["payment_id"].get<std::string>() + ">" + data["debt_id"].get<std::string>()] +=
                data["amount"].get<long long>();
        }
    }
    // Comparing whole maps also catches a pair that should not exist, such as the first payment
    // still holding a share of d2. The amounts for the expected pairs alone would not reveal that.
    const std::map<std::string, long long> wanted{{p1 + ">" + d1, 1000}, {p2 + ">" + d2, 100}};
    EXPECT_EQ(liveShares, wanted);
}

// The client sends neither debt numbers nor allocations; the service works them out from the
// pushed debts and payments. The test follows one payment through being added and being deleted,
// since the derived values have to follow in both directions.
TEST_P(ServiceSync, derivesNumbersRemainingAmountsAndAllocations) {
    const Account a = newShop();
    const std::string c = newRowId(), debtA = newRowId(), debtB = newRowId(), pay1 = newRowId(), pay2 = newRowId();
    const Reply r = push(service(), a.access,
                         {change("customers", c, "insert", 1, customerData("C")),
                          change("debts", debtA, "insert", 1, debtData(c, 100000, "2025-03-01")),
                          change("debts", debtB, "insert", 1, debtData(c, 50000, "2025-03-05")),
                          change("payments", pay1, "insert", 1, paymentData(c, 120000, "2025-03-10"))});
    ASSERT_EQ(r.status, 200);
    for (const json& result : r.data()["results"]) EXPECT_EQ(result["status"], "applied") << result;

    auto rows = rowsById(pullAll(service(), a.access));
    // Numbers count within the shop and follow the order of the push, which is why a newly
    // registered shop starts at 1.
    EXPECT_EQ(rows.at(debtA)["number"], 1);
    EXPECT_EQ(rows.at(debtB)["number"], 2);
    EXPECT_EQ(rows.at(debtA)["remaining"], 0);
    EXPECT_EQ(rows.at(debtA)["status"], "closed");
    // The payment of 120000 closes the older debt of 100000 and has 20000 left, so 50000 - 20000 =
    // 30000 remains here.
    EXPECT_EQ(rows.at(debtB)["remaining"], 30000);
    EXPECT_EQ(rows.at(debtB)["status"], "partial");
    std::map<std::string, long long> shares;  // debt -> allocated
    for (const auto& [id, row] : rows) {
        // Adding up by debt means the check holds however many allocation rows make up a share. A
        // debt without any share would read as 0 below, since operator[] creates the missing
        // entry, and the comparison would fail.
        if (row.contains("payment_id") && row["deleted_at"].is_null()) shares[row["debt_id"].get<std::string>()] += row["amount"].get<long long>();
    }
    EXPECT_EQ(shares[debtA], 100000);
    EXPECT_EQ(shares[debtB], 20000);

    // The payment is deleted: its shares go, both debts owe everything again.
    ASSERT_EQ(onlyResult(push(service(), a.access, {change("payments", pay1, "delete", 2, paymentData(c, 120000, "2025-03-10"))}))["status"], "applied");
    // A payment of nothing is accepted but must not produce an allocation. The loop at the end
    // would find it as a live row, as it expects every allocation in the shop to be deleted.
    ASSERT_EQ(onlyResult(push(service(), a.access, {change("payments", pay2, "insert", 1, paymentData(c, 0, "2025-03-11"))}))["status"], "applied");
    rows = rowsById(pullAll(service(), a.access));
    EXPECT_EQ(rows.at(debtA)["remaining"], 100000);
    EXPECT_EQ(rows.at(debtA)["status"], "open");
    EXPECT_EQ(rows.at(debtB)["remaining"], 50000);
    // Allocations are not removed from the pull when their payment goes: they come as rows with
    // deleted_at set, which is how a device learns to drop its copies.
    for (const auto& [id, row] : rows) {
        if (row.contains("payment_id")) {
            EXPECT_FALSE(row["deleted_at"].is_null()) << row;
        }
    }
}

// Unrelated customers are used because they produce no derived rows, so the shop holds exactly the
// 25 rows pushed and the number of pages can be worked out.
TEST_P(ServiceSync, pagesPullsWithoutSkippingOrRepeating) {
    const Account a = newShop();
    std::vector<json> changes;
    std::set<std::string> ids;
    for (int i = 0; i < 25; ++i) {
        const std::string id = newRowId();
        ids.insert(id);
        changes.push_back(change("customers", id, "insert", 1, customerData("C" + std::to_string(i))));
    }
    ASSERT_EQ(push(service(), a.access, changes).status, 200);

    struct Case {
        const char* name;
        int limit;
        int pages;
    };
    // With 25 rows, a limit of 10 gives pages of 10, 10 and 5. A limit of 25 must give one page: a
    // last page that is exactly full has to say that nothing follows, without an extra empty page.
    // A limit of 24 leaves a single row for the second page.
    for (const Case& c : {Case{"pages of 10", 10, 3}, Case{"pages of 25", 25, 1}, Case{"pages of 24", 24, 2}}) {
        SCOPED_TRACE(c.name);
        const PullAll all = pullAll(service(), a.access, {}, c.limit);
        EXPECT_EQ(all.pages, c.pages);
        std::set<std::string> seen;
        for (const json& ch : all.changes) {
            // insert() reports false in its second member when the id is already there, so this
            // catches a row handed out twice, and the set comparison after the loop catches one
            // that was skipped.
            EXPECT_TRUE(seen.insert(ch["id"].get<std::string>()).second) << "repeated " << ch["id"];
            EXPECT_EQ(ch["table"], "customers");
        }
        EXPECT_EQ(seen, ids);
    }
    // After the last cursor only later changes come; an empty page keeps the cursor.
    const PullAll done = pullAll(service(), a.access);
    const PullAll nothing = pullAll(service(), a.access, done.cursor);
    EXPECT_TRUE(nothing.changes.empty());
    EXPECT_EQ(nothing.cursor, done.cursor);
    const std::string late = newRowId();
    ASSERT_EQ(onlyResult(push(service(), a.access, {change("customers", late, "insert", 1, customerData("Late"))}))["status"], "applied");
    const PullAll more = pullAll(service(), a.access, done.cursor);
    // Exactly one change, so nothing from before the cursor is sent again. The ASSERT also
    // protects the element access that follows.
    ASSERT_EQ(more.changes.size(), 1u);
    EXPECT_EQ(more.changes[0]["id"], late);
}

// Unpacks a gzip stream with zlib and gives empty text on any failure. The caller parses the
// result as JSON without exceptions, and empty text is not valid JSON, so a bad stream shows up as
// a failed assertion there.
std::string gunzipped(const std::string& packed) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib accept only the gzip format. An answer in
    // the zlib or raw deflate format would fail here instead of passing for gzip.
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return {};
    std::string out;
    char buffer[16384];
    // zlib declares the input pointer without const by default, though inflate only reads through
    // it, hence the cast.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = uInt(packed.size());
    int status = Z_OK;
    // Each pass fills up to 16384 bytes, so 40000 bytes take three: 16384, 16384 and 7232. inflate
    // returns Z_OK while it makes progress and Z_STREAM_END at the end. Input that stops too early
    // leads to Z_BUF_ERROR, which also ends the loop, so a cut stream cannot spin forever.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        // avail_out is the space left unused, so the difference is what this pass produced. The
        // last pass usually fills only part of the buffer.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    // Output gathered before an error is dropped, so a damaged or cut stream is not mistaken for a
    // short answer.
    return status == Z_STREAM_END ? out : std::string();
}

// The pull's answer comes gzip-compressed to a client that accepts gzip and as
// plain JSON otherwise, never in another encoding the client also named.
TEST_P(ServiceSync, answersInGzipOnlyWhenTheClientAcceptsIt) {
    const Account a = newShop();
    std::vector<json> changes;
    // Forty rows stay below the limit of 100 in the request, so the answer holds all of them on
    // one page and their number can be compared directly.
    for (int i = 0; i < 40; ++i) changes.push_back(change("customers", newRowId(), "insert", 1, customerData("C" + std::to_string(i))));
    ASSERT_EQ(push(service(), a.access, changes).status, 200);

    struct Case {
        const char* acceptEncoding;
        bool gzip;
    };
    // "*" accepts any encoding, so gzip is allowed. "gzip;q=0" names gzip in order to refuse it,
    // so a mere search for the word in the header would get that case wrong. Naming only br or
    // identity must lead to plain JSON.
    for (const Case& c : {Case{"br, gzip, deflate", true}, Case{"gzip", true}, Case{"*", true}, Case{"br", false},
                          Case{"deflate, gzip;q=0, br", false}, Case{"identity", false}, Case{"", false}}) {
        SCOPED_TRACE(std::string("Accept-Encoding: ") + c.acceptEncoding);
        httplib::Client client(service().baseUrl());
        // Otherwise the library would unpack the answer itself, and the body would no longer be
        // the bytes the service sent.
        client.set_decompress(false);
        httplib::Headers headers{{"Authorization", "Bearer " + a.access}};
        // The empty case stands for a client that names no encoding: the test then adds no header
        // of its own instead of sending an empty one.
        if (*c.acceptEncoding) headers.emplace("Accept-Encoding", c.acceptEncoding);
        const httplib::Result r = client.Get("/api/v1/sync/pull?device_id=d&limit=100", headers);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200);
        // get_header_value gives empty text for a header that is absent, so the plain cases
        // require that no Content-Encoding is sent.
        EXPECT_EQ(r->get_header_value("Content-Encoding"), c.gzip ? "gzip" : "");
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
        // With exceptions turned off, a body that is not JSON gives a discarded value, which the
        // next line reports as a failure under the current case's name.
        const json body = json::parse(c.gzip ? gunzipped(r->body) : r->body, nullptr, false);
        ASSERT_FALSE(body.is_discarded());
        EXPECT_EQ(body["data"]["changes"].size(), changes.size());
    }
}

// A device's run of pushes and pulls keeps one connection: the library's
// default closed it after every fifth answer.
TEST_P(ServiceSync, keepsADevicesConnectionOpenForARunOfCalls) {
    const Account a = newShop();
    httplib::Client client(service().baseUrl());
    // The one client is shared by all the calls below and has to ask for a lasting connection
    // itself, as the library's client does not keep one by default.
    client.set_keep_alive(true);
    const httplib::Headers headers{{"Authorization", "Bearer " + a.access}};
    // Twelve calls go past the fifth and the tenth answer, so a limit of five would show up twice.
    for (int call = 1; call <= 12; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        const httplib::Result r = client.Get("/api/v1/sync/pull?device_id=d", headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        // The header has to be checked, since the status alone would not tell: the client opens a
        // new connection when the old one was closed, and the call still succeeds.
        EXPECT_NE(r->get_header_value("Connection"), "close");
    }
}

// The app sends larger bodies gzip-compressed; a push so sent is applied
// as the same push sent plain.
TEST_P(ServiceSync, takesAGzipCompressedPushAsAPlainOne) {
    const Account a = newShop();
    std::vector<json> changes;
    for (int i = 0; i < 30; ++i) changes.push_back(change("customers", newRowId(), "insert", 1, customerData("Z" + std::to_string(i))));
    httplib::Client client(service().baseUrl());
    // The library then compresses the body and sets the Content-Encoding header itself, so the
    // plain JSON text is handed to Post below.
    client.set_compress(true);
    const json body{{"device_id", "d"}, {"platform", "windows"}, {"app_version", "1"}, {"changes", changes}};
    const httplib::Result r = client.Post("/api/v1/sync/push", {{"Authorization", "Bearer " + a.access}}, body.dump(),
                                          "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const json answer = json::parse(r->body);
    ASSERT_EQ(answer["data"]["results"].size(), changes.size());
    for (const json& result : answer["data"]["results"]) EXPECT_EQ(result["status"], "applied") << result;
    // The shop was empty and customers bring no derived rows, so the number of rows must equal the
    // number of changes sent.
    EXPECT_EQ(rowsById(pullAll(service(), a.access)).size(), changes.size());
}

// Packs text as gzip in a single call, for tests that must send exact compressed bytes. It gives
// empty text if zlib cannot be set up.
std::string gzipOf(const std::string& text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the largest size the output can reach with the settings just made, so it
    // must come after deflateInit2. A buffer of that size lets one deflate call with Z_FINISH
    // complete the stream without a loop; the text is then cut to the bytes written.
    std::string out(deflateBound(&stream, uLong(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = uInt(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A small compressed body that inflates past the body limit (8 MiB) is
// refused as too large wherever it is sent, and a compressed body on a method
// that takes none is refused before it is read; the service goes on answering.
TEST_P(ServiceSync, refusesCompressedBodiesThatInflatePastTheLimit) {
    const Account a = newShop();
    std::string bomb = R"({"device_id":"d","changes":[)";
    // 64 MiB of spaces is eight times the 8 MiB limit. Spaces between JSON tokens are allowed, so
    // the unpacked body is a well-formed push with no changes, and size is the only thing wrong
    // with it.
    bomb.append(std::string(64 * 1024 * 1024, ' '));
    bomb += "]}";
    const std::string packed = gzipOf(bomb);
    // Makes sure the packed body itself is well below the limit. Otherwise a refusal for its
    // compressed size would pass the test without anything being unpacked.
    ASSERT_LT(packed.size(), 1024u * 1024u);

    struct Case {
        const char* name;
        const char* method;
        std::string path;
        int status;
        const char* code;
    };
    // The unknown path expects 413 and not 404, so the size is judged before the path is looked
    // up. The pull is a GET, which takes no body, and gets 415 for the encoding instead of a
    // judgement of the size.
    const std::vector<Case> cases = {
        {"push", "POST", "/api/v1/sync/push", 413, "PAYLOAD_TOO_LARGE"},
        {"sign-in, no token", "POST", "/api/v1/auth/login", 413, "PAYLOAD_TOO_LARGE"},
        {"shop profile", "PATCH", "/api/v1/shops/me", 413, "PAYLOAD_TOO_LARGE"},
        {"unknown path", "POST", "/api/v1/nothing", 413, "PAYLOAD_TOO_LARGE"},
        {"a pull", "GET", "/api/v1/sync/pull?device_id=d", 415, "UNSUPPORTED_ENCODING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so the state in which a refused body leaves one connection
        // cannot affect the next case.
        httplib::Client client(service().baseUrl());
        // Building the request by hand lets the GET case carry a body, and sends the packed bytes
        // as they are under the Content-Encoding named here.
        httplib::Request request;
        request.method = c.method;
        request.path = c.path;
        request.headers = {{"Authorization", "Bearer " + a.access}, {"Content-Encoding", "gzip"},
                           {"Content-Type", "application/json"}};
        request.body = packed;
        const httplib::Result r = client.send(request);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_EQ(json::parse(r->body, nullptr, false)["error"]["code"], c.code) << r->body;
    }
    // The same push, small enough, is taken.
    const std::string id = newRowId();
    // The inner braces make a list with one change. The JSON library reads a braced list as an
    // object only if every element is a pair that starts with a text, and a change is not such a
    // pair.
    const json fine{{"device_id", "d"}, {"changes", {change("customers", id, "insert", 1, customerData("After"))}}};
    httplib::Client client(service().baseUrl());
    const httplib::Result r = client.Post("/api/v1/sync/push", {{"Authorization", "Bearer " + a.access}, {"Content-Encoding", "gzip"}},
                                          gzipOf(fine.dump()), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    // The row is looked up through a pull, which also shows that the service still answers after
    // the oversized bodies.
    EXPECT_EQ(rowsById(pullAll(service(), a.access)).count(id), 1u);
}

// The cash book and personal finance are the owner's: a seller's pull, page
// by page, brings the ledger (the derived allocations too) and none of them.
TEST_P(ServiceSync, handsASellerNoRowOfTheOwnersTables) {
    const Account owner = newShop();
    const Account seller = addSeller(owner);
    const std::string customer = newRowId();
    const json cashAccount = json{{"name", "Till"}, {"kind", "cash"}, {"currency", "UZS"}, {"is_archived", false}, {"sort_order", 0}};
    const json personal = json{{"kind", "plan"}, {"title", "Owner's plan"}, {"subtitle", nullptr}, {"status", ""},
                               {"item_date", nullptr}, {"repeat_yearly", false}, {"amount", nullptr}, {"note", nullptr}};
    // Owner-only rows on both sides of the ledger's, so a page boundary falls among them.
    const std::string till = newRowId();
    // The owner's tables stand first, in the middle and last among the stored rows. With small
    // pages, a seller's pull has to step over them without ending early at a page that would hold
    // nothing for the seller.
    const Reply pushed = push(service(), owner.access,
                              {change("cash_accounts", till, "insert", 1, cashAccount),
                               change("customers", customer, "insert", 1, customerData("C")),
                               change("personal_items", newRowId(), "insert", 1, personal),
                               change("debts", newRowId(), "insert", 1, debtData(customer, 5000, "2025-03-01")),
                               change("payments", newRowId(), "insert", 1, paymentData(customer, 1000, "2025-03-02")),
                               change("cash_accounts", newRowId(), "insert", 1, cashAccount)});
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    // A seller's refused write of an owner's row learns nothing of the row.
    json renamed = cashAccount;
    renamed["name"] = "Mine";
    // Version 2 would beat the stored 1, so the refusal comes from the role. If the version were
    // judged first, the answer could carry the row as a conflict does.
    const json refused = onlyResult(push(service(), seller.access, {change("cash_accounts", till, "update", 2, renamed)}));
    EXPECT_EQ(refused.value("reason", "").rfind("ROLE_FORBIDDEN", 0), 0u) << refused;
    // Either form is accepted, a missing server_row or one that is null, as neither gives anything
    // away.
    EXPECT_FALSE(refused.contains("server_row") && !refused["server_row"].is_null()) << refused;
    const auto tablesOf = [](const PullAll& all) {
        std::set<std::string> tables;
        for (const json& c : all.changes) tables.insert(c["table"].get<std::string>());
        return tables;
    };
    const std::set<std::string> ledger{"customers", "debts", "payments", "payment_allocations"};
    std::set<std::string> everything = ledger;
    everything.insert({"cash_accounts", "personal_items"});
    // The control: it proves that the owner's rows were stored and can be pulled, so their absence
    // from the seller's pull is due to the role.
    EXPECT_EQ(tablesOf(pullAll(service(), owner.access)), everything);
    // A limit of 1 puts a page boundary beside every row, and 500 brings everything at once. Both
    // must give the same rows.
    for (const int limit : {1, 500}) {
        SCOPED_TRACE(limit);
        const PullAll pulled = pullAll(service(), seller.access, {}, limit);
        EXPECT_EQ(tablesOf(pulled), ledger);
        // One customer, one debt, one payment and its allocation. The set of table names alone
        // would not notice a row repeated across pages; the count does.
        EXPECT_EQ(pulled.changes.size(), 4u);
        // Past the last row the seller may have, nothing more comes.
        EXPECT_TRUE(pullAll(service(), seller.access, pulled.cursor).changes.empty());
    }
}

// Row ids are chosen by the devices, so one shop can send an id that another shop already uses.
// Reads are separated by the access token, and writes must not cross over through a shared id.
TEST_P(ServiceSync, keepsEveryShopToItsOwnRows) {
    const Account a = newShop();
    const Account b = newShop();
    const std::string id = newRowId();
    ASSERT_EQ(onlyResult(push(service(), a.access, {change("customers", id, "insert", 1, customerData("Mine"))}))["status"], "applied");

    // B pushes A's id: refused, and A's row is untouched.
    const json stolen = onlyResult(push(service(), b.access, {change("customers", id, "update", 9, customerData("Stolen"))}));
    // Version 9 is above the stored 1, so by version alone the change would be applied. Only the
    // row's owner can be the reason it is refused.
    EXPECT_EQ(stolen["status"], "rejected");
    EXPECT_EQ(stolen["reason"].get<std::string>().rfind("ID_TAKEN", 0), 0u);
    // An answer with the stored version would tell one shop something about another shop's row.
    EXPECT_FALSE(stolen.contains("server_version"));
    EXPECT_EQ(rowsById(pullAll(service(), a.access)).at(id)["full_name"], "Mine");

    EXPECT_TRUE(pullAll(service(), b.access).changes.empty());
    const Reply users = service().call("GET", "/api/v1/users", std::nullopt, b.access);
    // Only the user who registered the shop is expected. The ASSERT guards the access to the first
    // element below.
    ASSERT_EQ(users.data().size(), 1u);
    EXPECT_EQ(users.data()[0]["shop_id"], b.shopId);
    // A link code for another shop's customer is not handed out.
    EXPECT_EQ(service().call("POST", "/api/v1/telegram/link-code?customer_id=" + id, std::nullopt, b.access).status, 404);
    // The same request with the owning shop's token succeeds, which shows that the 404 above came
    // from the shop and not from a wrong path or an unknown id.
    EXPECT_EQ(service().call("POST", "/api/v1/telegram/link-code?customer_id=" + id, std::nullopt, a.access).status, 200);
}

// Most cases start from a row that would be accepted and spoil one thing, and the expected reason
// names the spoiled column. A new case should do the same, or another check may refuse it first.
TEST_P(ServiceSync, refusesChangesTheAppCouldNotStore) {
    const Account a = newShop();
    const std::string c = newRowId();
    ASSERT_EQ(onlyResult(push(service(), a.access, {change("customers", c, "insert", 1, customerData("C"))}))["status"], "applied");
    json noDay = debtData(c, 100, "2025-03-01");
    noDay.erase("debt_date");
    json amountText = debtData(c, 100, "2025-03-01");
    amountText["amount"] = "100";
    json fraction = debtData(c, 100, "2025-03-01");
    fraction["amount"] = 12.5;
    json archivedNumber = customerData("C");
    archivedNumber["is_archived"] = 1;
    json tagsText = customerData("C");
    tagsText["tags"] = "vip";
    // The debt_id belongs to no debt, yet the expected reason is the quantity: a row's columns are
    // checked before its parent is looked up.
    json badQty{{"debt_id", newRowId()}, {"name", "Rice"}, {"qty", "abc"}, {"unit", "kg"}, {"price", 1}, {"total", 1}};
    // Everything but occurred_at has an acceptable form. One case below replaces only the time
    // with the 30th of February, and must be refused for the same column.
    json badInstant{{"account_id", newRowId()}, {"category_id", nullptr}, {"direction", "out"}, {"amount", 5},
                    {"rate_to_uzs", nullptr}, {"occurred_at", "yesterday"}, {"counterparty", nullptr},
                    {"customer_id", nullptr}, {"order_id", nullptr}, {"note", nullptr}, {"created_by", nullptr}};

    // Some values fail by the smallest step: the payment is 10^15 + 1, and the names are 201 and
    // 202 units long where 200 is the limit. The id without dashes still has 36 characters, so a
    // check of length alone would accept it. In the long table name the leading "a" puts every
    // two-byte letter at an odd offset, so a cut at an even number of bytes splits a letter; text
    // cut like that is not valid UTF-8, which the JSON library refuses to write.
    const std::vector<Refused> cases = {
        {"name of 201 characters", change("customers", newRowId(), "insert", 1, customerData(std::string(201, 'x'))), "INVALID_DATA: full_name"},
        {"name of 101 characters outside the BMP (202 UTF-16 units)", change("customers", newRowId(), "insert", 1, customerData([] { std::string s; for (int i = 0; i < 101; ++i) s += "\xF0\x9F\x98\x80"; return s; }())), "INVALID_DATA: full_name"},
        {"name of 201 Cyrillic letters", change("customers", newRowId(), "insert", 1, customerData([] { std::string s; for (int i = 0; i < 201; ++i) s += "ж"; return s; }())), "INVALID_DATA: full_name"},
        {"phone of 21", change("customers", newRowId(), "insert", 1, [] { json d = customerData("P"); d["phone"] = std::string(21, '1'); return d; }()), "INVALID_DATA: phone"},
        {"negative amount", change("debts", newRowId(), "insert", 1, debtData(c, -1, "2025-03-01")), "INVALID_DATA: amount"},
        {"absurd amount", change("debts", newRowId(), "insert", 1, debtData(c, 2'000'000'000'000'000'000LL, "2025-03-01")), "INVALID_DATA: amount"},
        {"amount a tiyin over the bound", change("payments", newRowId(), "insert", 1, paymentData(c, 1'000'000'000'000'001LL, "2025-03-01")), "INVALID_DATA: amount"},
        {"quantity of 10^12 units", change("debt_items", newRowId(), "insert", 1, [&] { json d = badQty; d["qty"] = "1000000000000.000"; return d; }()), "INVALID_DATA: qty"},
        {"missing debt day", change("debts", newRowId(), "insert", 1, noDay), "INVALID_DATA: debt_date"},
        {"impossible day", change("debts", newRowId(), "insert", 1, debtData(c, 100, "2025-02-30")), "INVALID_DATA: debt_date"},
        {"leap day of a common year", change("debts", newRowId(), "insert", 1, debtData(c, 100, "2025-02-29")), "INVALID_DATA: debt_date"},
        {"thirteenth month", change("debts", newRowId(), "insert", 1, debtData(c, 100, "2025-13-01")), "INVALID_DATA: debt_date"},
        {"day with time", change("debts", newRowId(), "insert", 1, debtData(c, 100, "2025-03-01T00:00:00Z")), "INVALID_DATA: debt_date"},
        {"amount as text", change("debts", newRowId(), "insert", 1, amountText), "INVALID_DATA: amount"},
        {"amount with a fraction", change("debts", newRowId(), "insert", 1, fraction), "INVALID_DATA: amount"},
        {"flag as a number", change("customers", newRowId(), "insert", 1, archivedNumber), "INVALID_DATA: is_archived"},
        {"tags as text", change("customers", newRowId(), "insert", 1, tagsText), "INVALID_DATA: tags"},
        {"quantity not a number", change("debt_items", newRowId(), "insert", 1, badQty), "INVALID_DATA: qty"},
        {"instant not ISO", change("cash_entries", newRowId(), "insert", 1, badInstant), "INVALID_DATA: occurred_at"},
        {"unknown table", change("secrets", newRowId(), "insert", 1, json::object()), "UNKNOWN_TABLE"},
        {"unknown table cut inside a letter", change("a" + [] { std::string s; for (int i = 0; i < 40; ++i) s += "ж"; return s; }(), newRowId(), "insert", 1, json::object()), "UNKNOWN_TABLE"},
        {"allocations are derived", change("payment_allocations", newRowId(), "insert", 1, json::object()), "READ_ONLY_TABLE"},
        {"id with a letter past f", change("customers", "0000000g-0000-4000-8000-000000000000", "insert", 1, customerData("C")), "INVALID_CHANGE: id"},
        {"id without its dashes", change("customers", "00000000000040008000000000000000abcd", "insert", 1, customerData("C")), "INVALID_CHANGE: id"},
        {"time past the day's last hour", [] { json k = change("customers", newRowId(), "insert", 1, customerData("C")); k["updated_at"] = "2025-06-01T25:00:00.000Z"; return k; }(), "INVALID_CHANGE: updated_at"},
        {"time on the 30th of February", [&] { json d = badInstant; d["occurred_at"] = "2025-02-30T10:00:00.000Z"; return change("cash_entries", newRowId(), "insert", 1, d); }(), "INVALID_DATA: occurred_at"},
        {"table name with a quote, a backslash and a line break", change("se\"cr\\et\n", newRowId(), "insert", 1, json::object()), "UNKNOWN_TABLE"},
        {"id not a row id", change("customers", "1; DROP TABLE rows", "insert", 1, customerData("C")), "INVALID_CHANGE: id"},
        {"unknown op", change("customers", newRowId(), "upsert", 1, customerData("C")), "INVALID_CHANGE: op"},
        {"version zero", change("customers", newRowId(), "insert", 0, customerData("C")), "INVALID_CHANGE: version"},
        {"data not an object", change("customers", newRowId(), "insert", 1, json::array()), "INVALID_CHANGE: data"},
        {"not an object", json("customers"), "INVALID_CHANGE"},
    };
    // The one customer was pushed before this call, so it lies behind the cursor expectRefused
    // takes and does not count as a change that got through.
    expectRefused(a, cases);

    // One refused change does not hold back the good ones beside it.
    const Reply mixed = push(service(), a.access, {change("debts", newRowId(), "insert", 1, debtData(c, -5, "2025-03-01")),
                                                   change("debts", newRowId(), "insert", 1, debtData(c, 5, "2025-03-01"))});
    ASSERT_EQ(mixed.status, 200);
    // Results come in the order of the changes sent, so the first belongs to the negative amount
    // and the second to the good debt.
    EXPECT_EQ(mixed.data()["results"][0]["status"], "rejected");
    EXPECT_EQ(mixed.data()["results"][1]["status"], "applied");
}

// Every whole-number column of every pushed table is bounded by what its
// table says it holds, not by its name: an amount or a wallet's balance takes
// the largest amount the app stores (a count of 15 000 000 so'm, a bill's so'm
// figure), pushed and pulled back whole, and a value past its kind's ends is
// refused for that column.
TEST_P(ServiceSync, boundsEveryWholeNumberColumnByWhatItsTableSaysItHolds) {
    const Account a = newShop();
    const std::string customer = newRowId();
    const std::string debt = newRowId();
    ASSERT_EQ(onlyResult(push(service(), a.access, {change("customers", customer, "insert", 1, customerData("C"))}))["status"],
              "applied");
    ASSERT_EQ(onlyResult(push(service(), a.access,
                              {change("debts", debt, "insert", 1, debtData(customer, 100, "2025-03-01"))}))["status"],
              "applied");
    // Remembers what was sent, so that the answer, which is matched by position, can be compared
    // with the right column and value afterwards.
    struct Sent {
        std::string what;
        std::string id;
        std::string key;
        EdgeValue value;
    };
    // The two lists grow together, one entry each per value. The loop at the end relies on this:
    // entry i here, change i in the push and result i in the answer belong together.
    std::vector<Sent> sent;
    std::vector<json> changes;
    int walked = 0;
    // Walks the tables the app itself pushes, so a new table or column comes under this test
    // without an edit here.
    for (const QString& tableName : SyncTables::pushOrder()) {
        const TableInfo* table = nullptr;
        for (const TableInfo* info : tables().all) {
            if (info->actualTableName() == tableName) table = info;
        }
        // Stops if the push order names a table that the list of tables does not hold, because the
        // pointer is used straight after.
        ASSERT_NE(table, nullptr) << tableName.toStdString();
        for (const ColumnInfo& column : table->columns()) {
            if (column.kind != ColumnKind::Integer || wire_rows::isSyncedColumn(column.name)) continue;
            // Every whole-number column that is pushed must state what it holds. A new column
            // without that statement fails here under its name, before any range could be tested.
            ASSERT_TRUE(column.holds.has_value()) << column.name;
            for (const EdgeValue& edge : wire_rows::edgeValues(*column.holds)) {
                // A complete row with real parents, of which only the one column is replaced. A
                // refusal can then only come from that value, and an accepted value has nothing
                // else to hide behind.
                json data = wire_rows::wireRow(*table, customer, debt);
                data[wire_rows::wireKey(column)] = edge.sent;
                const std::string id = newRowId();
                sent.push_back({tableName.toStdString() + "." + column.name + " = " + edge.sent.dump(), id,
                                wire_rows::wireKey(column), edge});
                changes.push_back(change(tableName.toStdString(), id, "insert", 1, data));
            }
            ++walked;
        }
    }
    // Guards against a walk that finds hardly any columns, for instance after a change to how
    // kinds are marked, and then passes without having tested much. Columns are counted here, not
    // values.
    EXPECT_GE(walked, 20);
    // Everything goes in one push, so the total must stay under the service's limit on changes; a
    // push of 501 is refused in another test of this file. If more columns take it that far, the
    // list has to be split.
    const Reply r = push(service(), a.access, changes);
    ASSERT_EQ(r.status, 200) << r.body;
    ASSERT_EQ(r.data()["results"].size(), sent.size());
    const std::map<std::string, json> rows = rowsById(pullAll(service(), a.access));
    for (size_t i = 0; i < sent.size(); ++i) {
        const Sent& k = sent[i];
        SCOPED_TRACE(k.what);
        const json& result = r.data()["results"][i];
        // An accepted value must come back from the pull exactly as sent, so silently clipping it
        // to the bound would fail. A refused one must name its column and leave no row.
        if (k.value.inBounds) {
            EXPECT_EQ(result["status"], "applied") << result;
            ASSERT_EQ(rows.count(k.id), 1u);
            EXPECT_EQ(rows.at(k.id)[k.key], k.value.sent);
        } else {
            EXPECT_EQ(result["status"], "rejected");
            EXPECT_EQ(result.value("reason", "").rfind("INVALID_DATA: " + k.key, 0), 0u) << result;
            EXPECT_EQ(rows.count(k.id), 0u);
        }
    }
}

// Times are kept as UTC with milliseconds whatever form they came in, and
// text lengths are counted as the app counts them (UTF-16 units).
TEST_P(ServiceSync, storesTimesInOneFormAndTakesTextUpToTheAppsLength) {
    const Account a = newShop();
    struct Case {
        const char* sent;
        const char* stored;
    };
    // 15:00 at +05:00 is 10:00 UTC, so the offset is worked in and not just dropped. A time
    // without milliseconds gets ".000", and one without a zone is taken as UTC, with its .250
    // kept.
    const std::vector<Case> cases = {
        {"2025-06-01T10:00:00.000Z", "2025-06-01T10:00:00.000Z"},
        {"2024-02-29T23:59:59.999Z", "2024-02-29T23:59:59.999Z"},
        {"2025-06-01T15:00:00.000+05:00", "2025-06-01T10:00:00.000Z"},
        {"2025-06-01T10:00:00Z", "2025-06-01T10:00:00.000Z"},
        {"2025-06-01T10:00:00.250", "2025-06-01T10:00:00.250Z"},
    };
    // Each of these characters takes four bytes in UTF-8 and two units in UTF-16, so the name has
    // 400 bytes, 100 characters and 200 units. Counting bytes would refuse it, and the comparison
    // at the end shows that it is stored uncut.
    std::string longest;
    for (int i = 0; i < 100; ++i) longest += "\xF0\x9F\x98\x80";  // 200 UTF-16 units, the column's length
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sent);
        const std::string id = newRowId();
        json c = change("customers", id, "insert", 1, customerData(longest));
        c["updated_at"] = k.sent;
        const json r = onlyResult(push(service(), a.access, {c}));
        ASSERT_EQ(r["status"], "applied") << r;
        const json row = rowsById(pullAll(service(), a.access)).at(id);
        EXPECT_EQ(row["updated_at"], k.stored);
        // The test sets only updated_at, and for a new row created_at comes back as the same
        // instant in the same form.
        EXPECT_EQ(row["created_at"], k.stored);
        EXPECT_EQ(row["full_name"], longest);
    }
}

// No device may pull a row it cannot join to its parent: a debt or payment
// needs its customer, a goods line or instalment its debt, held by the shop.
TEST_P(ServiceSync, refusesChildrenWhoseParentTheShopDoesNotHold) {
    const Account a = newShop();
    const Account other = newShop();
    // A customer that does exist, but in the other shop. It tells a search among all rows apart
    // from a search within the pushing shop.
    const std::string foreignCustomer = newRowId();
    ASSERT_EQ(onlyResult(push(service(), other.access,
                              {change("customers", foreignCustomer, "insert", 1, customerData("Theirs"))}))["status"],
              "applied");
    const std::string missing = newRowId();
    // Complete and valid apart from the debt it points to, so the missing parent is the only
    // possible reason for refusal. The same data with a real debt_id is accepted at the end of the
    // test.
    const json item{{"debt_id", missing}, {"name", "Rice"}, {"qty", "1.000"}, {"unit", "kg"}, {"price", 5}, {"total", 5}};
    const json instalment{{"debt_id", missing}, {"due_date", "2025-04-01"}, {"amount", 5}, {"note", nullptr}};
    // Another shop's customer gives the same reason as one that exists nowhere, so the answer does
    // not reveal that the id is in use.
    const std::vector<Refused> cases = {
        {"debt of no customer", change("debts", newRowId(), "insert", 1, debtData(missing, 5, "2025-03-01")), "MISSING_PARENT: customer_id"},
        {"payment of no customer", change("payments", newRowId(), "insert", 1, paymentData(missing, 5, "2025-03-01")), "MISSING_PARENT: customer_id"},
        {"debt of another shop's customer", change("debts", newRowId(), "insert", 1, debtData(foreignCustomer, 5, "2025-03-01")), "MISSING_PARENT: customer_id"},
        {"goods line of no debt", change("debt_items", newRowId(), "insert", 1, item), "MISSING_PARENT: debt_id"},
        {"instalment of no debt", change("debt_installments", newRowId(), "insert", 1, instalment), "MISSING_PARENT: debt_id"},
    };
    expectRefused(a, cases);

    // Parents first in one push: the whole family is taken.
    const std::string customer = newRowId(), debt = newRowId();
    json line = item;
    line["debt_id"] = debt;
    // The debt, the goods line and the payment rely on rows earlier in the same push, so a parent
    // must count as held as soon as its change has been taken. Sent in another order, a child
    // would come before its parent.
    const Reply family = push(service(), a.access,
                              {change("customers", customer, "insert", 1, customerData("Ours")),
                               change("debts", debt, "insert", 1, debtData(customer, 5, "2025-03-01")),
                               change("debt_items", newRowId(), "insert", 1, line),
                               change("payments", newRowId(), "insert", 1, paymentData(customer, 5, "2025-03-02"))});
    ASSERT_EQ(family.status, 200);
    for (const json& r : family.data()["results"]) EXPECT_EQ(r["status"], "applied") << r;
}

// These failures concern the request as a whole, so they are answered with an HTTP status and an
// error code, not with a result for each change.
TEST_P(ServiceSync, answersBadRequestsWithTheErrorEnvelope) {
    const Account a = newShop();
    // A hundred objects inside one another, closed properly. The text is valid JSON, so only its
    // depth can be the reason for refusing it.
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "{\"a\":";
    deep += "1";
    for (int i = 0; i < 100; ++i) deep += "}";
    // Each change is good by itself. Together with the empty pull at the end, this shows that a
    // push that is too long is refused whole and not cut to the part that would fit.
    json manyChanges = json::array();
    for (int i = 0; i < 501; ++i) manyChanges.push_back(change("customers", newRowId(), "insert", 1, customerData("C")));

    struct Case {
        const char* name;
        std::string method, path, body;
        std::string token;
        int status;
        const char* code;
    };
    // The oversized body is 9 MiB of spaces, which is no JSON either, yet the answer is 413 and
    // not 400: size is judged before the text is parsed. The push without a token has a valid
    // body, so that its 401 can only come from the missing token.
    const std::vector<Case> cases = {
        {"not JSON", "POST", "/api/v1/sync/push", "{nope", a.access, 400, "INVALID_JSON"},
        {"a list, not an object", "POST", "/api/v1/sync/push", "[]", a.access, 400, "INVALID_JSON"},
        {"nested too deeply", "POST", "/api/v1/sync/push", deep, a.access, 400, "JSON_TOO_DEEP"},
        {"empty body", "POST", "/api/v1/auth/login", "", "", 400, "INVALID_JSON"},
        {"over the size limit", "POST", "/api/v1/sync/push", std::string(9 * 1024 * 1024, ' '), a.access, 413, "PAYLOAD_TOO_LARGE"},
        {"changes not a list", "POST", "/api/v1/sync/push", R"({"device_id":"d","changes":{}})", a.access, 422, "VALIDATION_FAILED"},
        {"no device id", "POST", "/api/v1/sync/push", R"({"changes":[]})", a.access, 422, "VALIDATION_FAILED"},
        {"too many changes", "POST", "/api/v1/sync/push", json{{"device_id", "d"}, {"changes", manyChanges}}.dump(), a.access, 422, "VALIDATION_FAILED"},
        {"push without a token", "POST", "/api/v1/sync/push", R"({"device_id":"d","changes":[]})", "", 401, "UNAUTHORIZED"},
        {"cursor not ours", "GET", "/api/v1/sync/pull?device_id=d&since=abc", "", a.access, 400, "INVALID_CURSOR"},
        {"limit too large", "GET", "/api/v1/sync/pull?device_id=d&limit=100000", "", a.access, 422, "VALIDATION_FAILED"},
        {"unknown path", "GET", "/api/v1/nothing", "", a.access, 404, "NOT_FOUND"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // raw() takes the body as text, which is needed for bodies that are not JSON at all.
        const Reply r = service().raw(c.method, c.path, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.code(), c.code) << r.body;
    }
    // One check for all the cases together: no refused request may have stored anything in the
    // shop.
    EXPECT_TRUE(pullAll(service(), a.access).changes.empty());
}

// A form upload is no request of the app: a client error, not a failure of the service.
TEST_P(ServiceSync, refusesFormUploadsAsClientErrors) {
    const Account a = newShop();
    httplib::Client client(service().baseUrl());
    const httplib::MultipartFormDataItems items = {{"changes", "[]", "", ""}, {"file", "abc", "a.txt", "text/plain"}};
    // A path that takes JSON and a path that does not exist, as the form body has to be handled
    // before and apart from any one handler.
    for (const char* path : {"/api/v1/sync/push", "/api/v1/nothing"}) {
        SCOPED_TRACE(path);
        const httplib::Result r = client.Post(path, {{"Authorization", "Bearer " + a.access}}, items);
        ASSERT_TRUE(r);
        // Only the range is fixed, 400 to 499. Which client error the service picks is left open,
        // so a change of the exact code does not break the test.
        EXPECT_GE(r->status, 400);
        EXPECT_LT(r->status, 500) << r->body;
    }
}

// gtest runs the TEST_P bodies above only through an instantiation of the suite, which this line
// provides. Without it the tests would compile, but none of them would run.
BORVIK_ON_EVERY_STORE(ServiceSync);

}  // namespace
}  // namespace borvik::service::test
