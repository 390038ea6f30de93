#pragma once

namespace borvik {

class PageRegistry;

// Registers every screen that exists under its route name. A feature that
// adds a routed screen adds its line in app_pages.cpp; until then its route
// shows a page with the screen's title.
void registerAppPages(PageRegistry& registry);

// Connects the onboarding-seen flag to the router (the guard reads it and
// re-runs when it changes).
void registerOnboardingFlag();

}  // namespace borvik
