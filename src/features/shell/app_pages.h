#pragma once

namespace borvik {

class PageRegistry;

// Registers every screen that exists under its route name (and what the
// router needs of them, such as the onboarding flag). Called before the
// router is made. A feature that adds a routed screen adds its line in
// app_pages.cpp; until then its route shows a page with the screen's title.
void registerAppPages(PageRegistry& registry);

}  // namespace borvik
