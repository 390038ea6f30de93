/*
 * Connects the personal items and borrowings to the rest of the program without the other features
 * including this one. It adds one row for each kind of item to the More page, and overrides
 * holders declared by the ledger, the calendar and the reminders. The ledger and the calendar
 * receive structs of callbacks that open this feature's sheets, while the reminders receive the
 * personal data holders themselves.
 */
#include "features/personal/personal_feature.h"

#include "features/calendar/calendar_providers.h"
#include "features/ledger/ledger_extensions.h"
#include "features/personal/personal_providers.h"
#include "features/personal/presentation/borrowings.h"
#include "features/personal/presentation/personal_item_form_sheet.h"
#include "features/personal/presentation/personal_items_screen.h"
#include "features/reminders/reminder_sources.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerPersonal(FeatureRegistry& features) {
    using S = MoreSection;
    const struct {
        const char* name;
        int order;
        FrameIcon icon;
        const L10nText* label;
        PersonalKind kind;
    } rows[] = {
        {"myPlans", 20, FrameIcon::checklist, &texts::more::myPlans, PersonalKind::plan},
        {"myBooks", 30, FrameIcon::openBook, &texts::more::myBooks, PersonalKind::book},
        {"myAchievements", 40, FrameIcon::trophy, &texts::more::myAchievements, PersonalKind::achievement},
        {"specialDays", 50, FrameIcon::cake, &texts::more::specialDays, PersonalKind::event},
    };
    for (const auto& row : rows) {
        // The callback copies the kind, because the table is local and gone by the time a row is
        // clicked.
        features.addMoreRow({row.name, S::personal, row.order, row.icon, row.label, true, nullptr,
                             [kind = row.kind](QWidget* anchor, ProviderContainer& container) {
                                 PersonalItemsScreen::open(anchor, container, kind);
                             }});
    }

    // This builder and the calendar's below watch nothing, so a change of session does not rebuild
    // them; the container comes in with each call instead of being captured.
    features.bind(overrideWith(ledgerBorrowingsProvider, [](Ref&) {
        auto borrowings = std::make_shared<LedgerBorrowings>();
        borrowings->body = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return new BorrowingsBody(container, parent);
        };
        borrowings->add = [](QWidget* anchor, ProviderContainer& container) {
            BorrowingFormSheet::show(anchor, container);
        };
        return borrowings;
    }));

    // The calendar opens the owner's borrowings and items, and adds special
    // days, through actions of its own.
    features.bind(overrideWith(calendarPersonalActionsProvider, [](Ref&) {
        auto actions = std::make_shared<CalendarPersonalActions>();
        actions->openBorrowing = [](QWidget* anchor, ProviderContainer& container, const QString& borrowingId) {
            BorrowingDetailSheet::show(anchor, container, borrowingId);
        };
        actions->openItem = [](QWidget* anchor, ProviderContainer& container, const PersonalItem& item) {
            // Editing passes the item and no day, and takes the kind from the item itself; adding
            // a special day below passes the day and no item, with the kind fixed to event.
            PersonalItemFormSheet::show(anchor, container, item.personalKind(), std::nullopt, item);
        };
        actions->addSpecialDay = [](QWidget* anchor, ProviderContainer& container, const QDate& day) {
            PersonalItemFormSheet::show(anchor, container, PersonalKind::event, day);
        };
        return actions;
    }));

    // The reminders read the owner's borrowings and dated items through
    // holders of their own, watched so that they follow the session.
    features.bind(overrideWith(borrowingsProvider, [](Ref& ref) { return ref.watch(personalBorrowingsProvider); }));
    // Returns the very holder it watches, so the reminders share one database watch with the
    // feature's own readers.
    features.bind(overrideWith(datedItemsProvider, [](Ref& ref) { return ref.watch(personalDatedItemsProvider); }));
}

}  // namespace borvik
