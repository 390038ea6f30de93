# The sync engine's holders, its indicator and its Settings section.
borvik_feature(sync DEPENDS auth root)
