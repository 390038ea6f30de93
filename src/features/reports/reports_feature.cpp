/*
 * Connects the reports to the rest of the app through the feature registry: a page, a row in the
 * More list, and an override through which the ledger reaches the Excel menu button and the
 * statement screen.
 */
#include "features/reports/reports_feature.h"

#include "features/ledger/ledger_extensions.h"
#include "features/reports/presentation/report_actions.h"
#include "features/reports/presentation/reports_screen.h"
#include "features/reports/presentation/statement_screen.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerReports(FeatureRegistry& features) {
    features.addPage({"/reports", "reports", "/more"},
                     [](const PageContext& page) { return new ReportsScreen(page.container); });
    features.addMoreRow({"reports", MoreSection::business, 30, FrameIcon::barChart, &texts::more::reports, false,
                         "reports"});
    // Only these two members are set; the others keep the defaults of a new LedgerExtensions.
    features.bind(overrideWith(ledgerExtensionsProvider, [](Ref&) {
        auto extensions = std::make_shared<LedgerExtensions>();
        extensions->debtsBarAction = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return new ExcelMenuButton(container, parent);
        };
        extensions->openStatement = &StatementScreen::open;
        return extensions;
    }));
}

}  // namespace borvik
