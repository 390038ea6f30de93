#pragma once

namespace borvik {

class FeatureRegistry;

// The calendar's row in More.
void registerCalendar(FeatureRegistry& features);

}  // namespace borvik
