# The first-run introduction and its flag.
borvik_feature(onboarding DEPENDS root)
