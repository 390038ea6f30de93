#pragma once

namespace borvik {

class FeatureRegistry;

// The owner's personal items and borrowings: the four More rows, the taken
// side of the debts screen, and the rows the reminders read.
void registerPersonal(FeatureRegistry& features);

}  // namespace borvik
