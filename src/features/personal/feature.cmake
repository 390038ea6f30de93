# The owner's personal items (plans, books, achievements, special days) and
# the money the owner borrowed, with its repayments: the taken side of the
# debts screen, and the dated rows the reminders read.
borvik_feature(personal DEPENDS auth root ledger reminders calendar photos)
