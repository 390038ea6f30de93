# The profile photo and the app background, with the picture routines.
borvik_feature(photos DEPENDS auth root more)
