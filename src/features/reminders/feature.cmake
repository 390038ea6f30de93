# Reminders: the morning plan, the reminders screen, messages to customers,
# the notifications bell, the start-up dialog and the operating-system
# reminder notifications.
borvik_feature(reminders DEPENDS auth root ledger shell)
