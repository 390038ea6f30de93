#include "data/sync/lost_edits.h"
#include "shared/widgets/lost_edit_view.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

// What the owner reads of an edit another device's won over: names and
// values as the screens word them, never a column or a record's key.
TEST(LostEditText, eachFieldIsWordedForTheOwner) {
    const struct {
        const char* field;
        nlohmann::json mine;
        nlohmann::json kept;
        L10nKind kind;
        const char* line;
    } cases[] = {
        {"amount", 200000000, 210000000, L10nKind::en, "Amount: yours 2 000 000 so'm, kept 2 100 000 so'm"},
        {"paid_entry_id", "436c39fd-c9e3-55ce-9812-9410a74e2b45", nullptr, L10nKind::en,
         "Payment: yours recorded, kept none"},
        {"paid_entry_id", nullptr, "7461478b-2fb2-5a69-a6ff-019d47276673", L10nKind::ru,
         "Оплата: ваше нет, сохранено записана"},
        {"note", "", "eski", L10nKind::uz, "Izoh: sizniki (bo'sh), saqlangani eski"},
    };
    for (const auto& c : cases) {
        LostEdit edit;
        edit.values = {{QString::fromLatin1(c.field), c.mine, c.kept}};
        EXPECT_EQ(lostValuesText(edit, c.kind).toStdString(), std::string(c.line)) << c.field;
    }
}

}  // namespace
}  // namespace borvik
