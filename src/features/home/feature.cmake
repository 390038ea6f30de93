# The dashboard, the shell's first destination.
borvik_feature(home DEPENDS auth ledger reminders cash calendar sync)
