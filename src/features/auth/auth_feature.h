#pragma once

namespace borvik {

class FeatureRegistry;

// The sign-in and registration pages, both public; the guard sends users
// without a session to the sign-in page.
void registerAuth(FeatureRegistry& features);

}  // namespace borvik
