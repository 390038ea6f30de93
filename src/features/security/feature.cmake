# The PIN lock: its gate, its screen and its Settings section.
borvik_feature(security DEPENDS auth root)
