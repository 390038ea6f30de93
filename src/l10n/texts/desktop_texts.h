#pragma once

#include "l10n/l10n_text.h"

// Texts of the tray menu.
#define BORVIK_TEXTS_DESKTOP(T, P)                \
    T(trayShow, "Show", "Показать", "Ko'rsatish") \
    T(trayExit, "Exit", "Выход", "Chiqish")

BORVIK_L10N_AREA(desktop, BORVIK_TEXTS_DESKTOP)
