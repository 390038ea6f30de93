/*
 * Pairs the title and body of the crash message with English, Russian and Uzbek wordings, then
 * hands that list to the area macro, which makes them the common texts.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts used across the whole app.
#define BORVIK_TEXTS_COMMON(T, P)                                                               \
    T(crashTitle, "Something went wrong", "Произошла ошибка", "Xatolik yuz berdi")              \
    T(crashBody, "Your data is safe on this device. Close the app and open it again.",          \
      "Ваши данные сохранены на устройстве. Закройте приложение и откройте снова.",            \
      "Ma'lumotlaringiz qurilmada saqlanib turibdi. Dasturni yopib, qaytadan oching.")

BORVIK_L10N_AREA(common, BORVIK_TEXTS_COMMON)
