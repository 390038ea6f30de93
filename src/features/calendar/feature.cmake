# The month calendar of what falls due: debts, bills, borrowings and the
# owner's dates.
borvik_feature(calendar DEPENDS auth root ledger reminders cash photos)
