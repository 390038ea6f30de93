# Customers, debts and payments: their holders, screens and forms, and the shell's
# customers and debts destinations.
borvik_feature(ledger DEPENDS auth root shell)
