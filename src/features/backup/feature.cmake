# Backups and restores of the ledger file, and their Settings section.
borvik_feature(backup DEPENDS auth root)
