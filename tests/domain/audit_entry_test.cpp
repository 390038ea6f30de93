/*
 * Checks that audit rows written with varying type and action texts read as fixed enum values, and
 * that a row's before and after snapshots yield the right changed keys. Parsing does not fail in
 * these cases: an unknown type becomes other and an unknown action becomes update. The last test
 * covers filters, which are copied rather than altered.
 */
#include <gtest/gtest.h>

#include "domain/entities/audit_entry.h"

using namespace borvik;
using nlohmann::ordered_json;

namespace {

TEST(AuditEntity, parsesStoredTypesAndListsAliasesInOrder) {
    // Matching is exact and case-sensitive, so "Debt" falls to other. Item and allocation rows
    // count under their parent, yet debt_installments does not.
    const struct {
        const char* type;
        AuditEntity entity;
    } cases[] = {{"customer", AuditEntity::customer},       {"customers", AuditEntity::customer},
                 {"debt", AuditEntity::debt},               {"debt_items", AuditEntity::debt},
                 {"payment_allocations", AuditEntity::payment}, {"cash_entries", AuditEntity::cash},
                 {"shop", AuditEntity::other},              {"debt_installments", AuditEntity::other},
                 {"Debt", AuditEntity::other},              {"", AuditEntity::other}};
    for (const auto& c : cases) {
        EXPECT_EQ(AuditEntities::parse(QString::fromUtf8(c.type)), c.entity) << c.type;
    }
    EXPECT_EQ(AuditEntities::aliasesOf(AuditEntity::payment),
              (QStringList{"payment", "payments", "payment_allocations"}));
    EXPECT_EQ(AuditEntities::aliasesOf(AuditEntity::other).size(), 5);
}

TEST(AuditAction, unknownTextsReadAsUpdate) {
    EXPECT_EQ(parseAuditAction(QStringLiteral("create")), AuditAction::create);
    EXPECT_EQ(parseAuditAction(QStringLiteral("delete")), AuditAction::remove);
    EXPECT_EQ(parseAuditAction(QStringLiteral("restore")), AuditAction::restore);
    EXPECT_EQ(parseAuditAction(QStringLiteral("archive")), AuditAction::update);
}

TEST(AuditEntry, changedKeysLeaveOutSyncAndASyncNoteHasNone) {
    AuditEntry e;
    // The sync key exists on one side only and would count as changed if it were not skipped.
    e.before = ordered_json{{"status", "open"}, {"sync", "x"}};
    e.after = ordered_json{{"status", "cancelled"}};
    EXPECT_EQ(e.changedKeys(), QStringList{"status"});
    EXPECT_FALSE(e.isSyncNote());

    AuditEntry note;
    // Three keys vanish between the two sides, but sync in after makes this a note, which lists no
    // changes.
    note.before = ordered_json{{"b", 1}, {"a", 2}, {"Z", 3}};
    note.after = ordered_json{{"sync", "server_version_kept"}};
    EXPECT_TRUE(note.isSyncNote());
    // The service's kept row is not a change the user made.
    EXPECT_TRUE(note.changedKeys().isEmpty());

    EXPECT_TRUE(AuditEntry{}.changedKeys().isEmpty());
}

TEST(AuditFilter, copyWithKeepsClearsAndReplaces) {
    const AuditFilter start(std::nullopt, 30);
    const AuditFilter debts = start.copyWith(AuditEntity::debt);
    EXPECT_EQ(debts.entity(), AuditEntity::debt);
    EXPECT_EQ(debts.days(), 30);
    // Both clear flags are set, so cash and 7 are ignored.
    const AuditFilter cleared = debts.copyWith(AuditEntity::cash, 7, true, true);
    EXPECT_FALSE(cleared.entity().has_value());
    EXPECT_FALSE(cleared.days().has_value());
}

}  // namespace
