#pragma once

namespace borvik {

class FeatureRegistry;

// The reminders page and its More row, the message template's Settings row,
// and the customer page's messages tab.
void registerReminders(FeatureRegistry& features);

}  // namespace borvik
