// A sync note belongs to the user whose edit was lost: only that user's
// session lists it, dismisses it or applies it again. On a computer an owner
// shares with a seller, the seller never sees nor removes the owner's notes,
// least of all those of the owner's own books.

#include "../ledger_test_support.h"

#include "data/sync/lost_edits.h"
#include "data/sync/sync_queue_dao.h"

#include <QSet>

namespace borvik::testing {
namespace {

using json = nlohmann::json;

class LostEditAuthors : public LedgerFixture {
protected:
    const NoteReader m_owner{m_shop, m_user, true};
    const NoteReader m_seller{m_shop, QStringLiteral("seller-1"), false};

    // A note of `table`'s row `entity`, by `author` (none: from before notes had one).
    QString noteBy(const std::optional<QString>& author, const QString& table, const QString& entity) {
        const QString id = QStringLiteral("note-%1").arg(++m_notes);
        const json values = json::array({{{"field", "amount"}, {"mine", 7000}, {"kept", 5000}}});
        run([=](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO sync_lost_edits (id, shop_id, table_name, entity_id, lost, noted_at, "
                                     "user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                      {id, m_shop, table, entity, QString::fromStdString(values.dump()), Clock::nowUtc(),
                       SqlValue(author)});
        });
        tick();
        return id;
    }
    QSet<QString> seenBy(const NoteReader& reader) {
        QSet<QString> ids;
        for (const LostEdit& edit : await(m_db.read([reader](Connection& c) { return LostEdits::read(c, reader); }))) {
            ids.insert(edit.id);
        }
        return ids;
    }
    QSet<QString> stored() {
        QSet<QString> ids;
        run([&](Connection& c) {
            c.forEachRow(QStringLiteral("SELECT id FROM sync_lost_edits"), {},
                         [&](const RowView& row) { ids.insert(row.text(0)); });
        });
        return ids;
    }

private:
    int m_notes = 0;
};

TEST_F(LostEditAuthors, aSellersSessionOnTheOwnersComputerNeitherSeesNorRemovesTheOwnersNotes) {
    const QString ownersDebt = noteBy(m_user, QStringLiteral("debts"), QStringLiteral("d-1"));
    const QString ownersExpense = noteBy(m_user, QStringLiteral("cash_entries"), QStringLiteral("e-1"));
    const QString older = noteBy(std::nullopt, QStringLiteral("debts"), QStringLiteral("d-1"));
    const QString sellers = noteBy(m_seller.userId, QStringLiteral("debts"), QStringLiteral("d-1"));
    const QString anotherSellers = noteBy(QStringLiteral("seller-2"), QStringLiteral("customers"), QStringLiteral("c-1"));
    const QSet<QString> all{ownersDebt, ownersExpense, older, sellers, anotherSellers};

    struct Case {
        const char* name;
        NoteReader reader;
        QSet<QString> sees;
    };
    const Case cases[] = {
        {"the owner", m_owner, {ownersDebt, ownersExpense, older}},
        {"a seller", m_seller, {sellers}},
        {"another shop's owner", NoteReader{QStringLiteral("shop-2"), m_user, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seenBy(c.reader), c.sees);
        // A record's notes follow the same rule.
        QSet<QString> ofDebt;
        for (const LostEdit& edit : await(m_db.read([r = c.reader](Connection& conn) {
                 return LostEdits::read(conn, r, QStringLiteral("d-1"));
             }))) {
            ofDebt.insert(edit.id);
        }
        QSet<QString> expected = c.sees;
        expected.remove(ownersExpense);
        EXPECT_EQ(ofDebt, expected);
        // Dismissing or applying what the reader does not see changes nothing.
        for (const QString& id : all - c.sees) {
            await(LostEdits(m_db).dismiss(id, c.reader));
            await(LostEdits(m_db).reapply(id, c.reader.shopId, c.reader.userId, c.reader.owner));
        }
        EXPECT_EQ(stored(), all);
    }

    // Each user's own dismissal removes that note alone.
    await(LostEdits(m_db).dismiss(sellers, m_seller));
    await(LostEdits(m_db).dismiss(ownersExpense, m_owner));
    EXPECT_EQ(stored(), (QSet<QString>{ownersDebt, older, anotherSellers}));
}

// The sync stores a note with the user whose edit it was.
TEST_F(LostEditAuthors, aNoteIsStoredWithItsAuthor) {
    run([&](Connection& c) {
        PendingChange change;
        change.table = QStringLiteral("debts");
        change.op = QStringLiteral("update");
        change.id = QStringLiteral("d-1");
        change.data = nlohmann::ordered_json{{"id", "d-1"}, {"amount", 7000}};
        LostEdits::note(c, m_shop, m_seller.userId, change, json{{"id", "d-1"}, {"amount", 5000}});
    });
    EXPECT_EQ(seenBy(m_owner), QSet<QString>{});
    ASSERT_EQ(seenBy(m_seller).size(), 1);
}

}  // namespace
}  // namespace borvik::testing
