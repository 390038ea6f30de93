#pragma once

#include "l10n/l10n_text.h"

// Day labels of lists grouped by day, and the pickers' buttons.
#define BORVIK_TEXTS_DATES(T, P)               \
    T(today, "Today", "Сегодня", "Bugun")      \
    T(yesterday, "Yesterday", "Вчера", "Kecha") \
    T(ok, "OK", "ОК", "OK")

BORVIK_L10N_AREA(dates, BORVIK_TEXTS_DATES)
