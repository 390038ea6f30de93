# Voice entry: the phrase parser, the listening sheet and the flow into the
# ledger's debt, payment and customer forms.
borvik_feature(voice DEPENDS auth ledger)
