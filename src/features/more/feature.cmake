# The Profile destination and its list of places.
borvik_feature(more DEPENDS auth settings shell)
