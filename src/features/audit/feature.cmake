# The activity log: its holders, its screen, its page and More row.
borvik_feature(audit DEPENDS auth root)
