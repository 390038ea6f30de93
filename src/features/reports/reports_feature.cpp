#include "features/reports/reports_feature.h"

#include "features/reports/presentation/reports_screen.h"
#include "features/settings/presentation/frame_icons.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"

namespace borvik {

void registerReports(FeatureRegistry& features) {
    features.addPage({"/reports", "reports", "/more"},
                     [](const PageContext& page) { return new ReportsScreen(page.container); });
    features.addMoreRow({"reports", MoreSection::business, 30, FrameIcon::barChart, &texts::more::reports, false,
                         "reports"});
}

}  // namespace borvik
