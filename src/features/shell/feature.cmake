# The frame of the signed-in program: its destinations, its shortcuts, the splash.
borvik_feature(shell DEPENDS auth)
