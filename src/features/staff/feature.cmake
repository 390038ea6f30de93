# The owner's staff page with its sheets, and the Telegram link.
borvik_feature(staff DEPENDS auth root)
