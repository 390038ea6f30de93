# The owner's staff page with its sheets, and the Telegram link (also the
# customer menu's entry, through the ledger's ledgerTelegramLinkProvider).
borvik_feature(staff DEPENDS auth root ledger)
