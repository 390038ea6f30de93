# Preferences and the Settings page.
borvik_feature(settings DEPENDS auth root)
