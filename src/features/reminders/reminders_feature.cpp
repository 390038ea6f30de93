/*
 * Connects the reminders to the rest of the app by handing the registry their page, their rows and
 * a provider override. What it registers are mostly factories: no widget is built during the call,
 * and each is made later with the container passed in then. The customer page's messages tab
 * travels through the ledger's own messaging provider, so the ledger code can show it without
 * knowing this feature.
 */
#include "features/reminders/reminders_feature.h"

#include "features/ledger/ledger_extensions.h"
#include "features/reminders/presentation/customer_messages_tab.h"
#include "features/reminders/presentation/message_sheet.h"
#include "features/reminders/presentation/reminder_tuning.h"
#include "features/reminders/presentation/reminders_screen.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/more_texts.h"
#include "l10n/texts/reminders_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/frame_tile.h"

namespace borvik {

void registerReminders(FeatureRegistry& features) {
    features.addPage({"/reminders", "reminders", "/more"},
                     [](const PageContext& page) { return new RemindersScreen(page.container); });
    // The closing "reminders" repeats the page name given to addPage above, so the two should
    // change together. The label is passed by address, which leaves its language open until the
    // row is shown.
    features.addMoreRow({"reminders", MoreSection::business, 20, FrameIcon::bell, &texts::more::reminders, false,
                         "reminders"});
    features.addSettingsRow({"notificationSwitch", SettingsSection::reminders, 1,
                             [](ProviderContainer& container) { return new ReminderSwitch(container); }});
    features.addSettingsRow({"reminderTuning", SettingsSection::reminders, 5,
                             [](ProviderContainer& container) { return new ReminderTuning(container); }});
    features.addSettingsRow({"messageTemplate", SettingsSection::reminders, 10, [](ProviderContainer& container) {
                                 auto* tile = new FrameTile(FrameIcon::chat, texts::reminders::templateTitle());
                                 tile->setObjectName(QStringLiteral("messageTemplateRow"));
                                 // The title is a plain string fixed when the tile is made, so it
                                 // has to be set again when the language changes. With the tile as
                                 // context the connection ends with it, and the captured pointer
                                 // is not used after that.
                                 QObject::connect(AppL10n::notifier(), &L10nNotifier::changed, tile,
                                                  [tile] { tile->setTitle(texts::reminders::templateTitle()); });
                                 tile->setChevron(true);
                                 // The container is captured by reference and must outlive the
                                 // tile.
                                 tile->setAction([tile, &container] { MessageTemplateSheet::show(tile, container); });
                                 return tile;
                             }});
    // Only messagesTab is filled in; the other members of LedgerMessaging, if it has some, keep
    // their defaults.
    features.bind(overrideWith(ledgerMessagingProvider, [](Ref&) {
        auto messaging = std::make_shared<LedgerMessaging>();
        messaging->messagesTab = [](ProviderContainer& container, const QString& customerId, QWidget* parent) -> QWidget* {
            return new CustomerMessagesTab(container, customerId, parent);
        };
        return messaging;
    }));
}

}  // namespace borvik
