# The cash book: wallets, income and expense entries, balance adjustments,
# orders, scheduled bills, the month report and the spending comparison, and
# the shell's cash destination.
borvik_feature(cash DEPENDS auth root ledger reminders sync)
