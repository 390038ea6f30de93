#pragma once

namespace borvik {

class FeatureRegistry;

// The places of the program whose screens are not written yet: the
// reminders and staff pages (each shows a page with its name), and their
// rows on the More page, disabled. A feature that
// arrives takes its lines from here into its own register function.
void registerUpcoming(FeatureRegistry& features);

}  // namespace borvik
