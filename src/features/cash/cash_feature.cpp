#include "features/cash/cash_feature.h"

#include "core/state/today_provider.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/cash_report_screen.h"
#include "features/cash/presentation/cash_screen.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/reminders/bell_links.h"
#include "features/reminders/reminder_sources.h"
#include "l10n/texts/more_texts.h"
#include "l10n/texts/shell_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/nav_icons.h"

namespace borvik {

void registerCash(FeatureRegistry& features) {
    features.addShellBranch({"/cash", "cash", 40, NavIcon::wallet, &texts::shell::cashBook, true},
                            [](const PageContext& page) { return new CashScreen(page.container); });
    features.addMoreRow({"utilities", MoreSection::business, 40, FrameIcon::receipt, &texts::more::utilities, true,
                         nullptr, [](QWidget* anchor, ProviderContainer& container) {
                             ScheduledPaymentsScreen::open(anchor, container);
                         }});
    features.addMoreRow({"cashReport", MoreSection::business, 50, FrameIcon::wallet, &texts::more::cashReport, true,
                         nullptr, [](QWidget* anchor, ProviderContainer& container) {
                             CashReportScreen::open(anchor, container);
                         }});
    // The reminders read the shop's bills through holders of their own,
    // watched: another session's holder is another holder, and a holder
    // read once would keep showing the last shop's bills.
    features.bind(overrideWith(scheduledPaymentsProvider,
                               [](Ref& ref) { return ref.watch(cashScheduledPaymentsProvider); }));
    features.bind(overrideWith(upcomingPaymentsProvider, [](Ref& ref) {
        ref.watch(todayProvider);  // the list of the new day once the day moves on
        return ref.watch(cashUpcomingPaymentsProvider);
    }));
    // The bell's bills: paid and deleted from their rows, all of them a tap away.
    features.bind(overrideWith(bellBillLinksProvider, [](Ref&) {
        auto links = std::make_shared<BellBillLinks>();
        links->row = [](ProviderContainer& container, const ScheduledPaymentView& bill, QWidget* parent) -> QWidget* {
            return new ScheduledPaymentTile(container, bill, true, parent);
        };
        links->openAll = [](QWidget* anchor, ProviderContainer& container) {
            ScheduledPaymentsScreen::open(anchor, container);
        };
        return links;
    }));
}

}  // namespace borvik
