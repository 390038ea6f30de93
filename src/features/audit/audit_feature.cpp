/*
 * Hands the feature registry the activity log's two entries: a page that builds a new AuditScreen
 * from the page context's container, and a business More row carrying the page's name "audit".
 */
#include "features/audit/audit_feature.h"

#include "features/audit/presentation/audit_screen.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"

namespace borvik {

void registerAudit(FeatureRegistry& features) {
    features.addPage({"/audit", "audit", "/more", false, true},
                     [](const PageContext& page) { return new AuditScreen(page.container); });
    features.addMoreRow({"activityLog", MoreSection::business, 70, FrameIcon::history, &texts::more::activityLog,
                         true, "audit"});
}

}  // namespace borvik
