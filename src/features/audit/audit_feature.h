#pragma once

namespace borvik {

class FeatureRegistry;

// The activity log: the owner's page in the Profile destination, and its More row.
void registerAudit(FeatureRegistry& features);

}  // namespace borvik
