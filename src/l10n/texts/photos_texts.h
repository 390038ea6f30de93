/*
 * Keeps the wording for choosing, changing and removing pictures, and for refusing one that can't
 * be opened, as one macro list in three languages. Each T entry gives an identifier and then its
 * English, Russian and Uzbek text, in that order. The list takes T and P as parameters, so whoever
 * expands it decides what an entry turns into. No entry here depends on a count, so P goes unused.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the item and profile photos and the app background.
#define BORVIK_TEXTS_PHOTOS(T, P)                                                                                 \
    T(background, "Background", "Фон", "Orqa fon")                                                                \
    T(defaultBackground, "Default", "Обычный", "Odatiy")                                                          \
    T(photoFromGallery, "Photo from gallery", "Фото из галереи", "Galereyadan rasm")                              \
    T(couldNotOpen, "Couldn't open the photo", "Не удалось открыть фото", "Rasmni ochib bo'lmadi")                \
    T(chooseFromGallery, "Choose from gallery", "Выбрать из галереи", "Galereyadan tanlash")                      \
    T(removePhoto, "Remove photo", "Удалить фото", "Rasmni o'chirish")                                            \
    T(removeItemPhoto, "Remove photo", "Удалить фото", "Rasmni olib tashlash")                                    \
    T(changePhoto, "Change photo", "Сменить фото", "Rasmni o'zgartirish")                                         \
    T(pictures, "Pictures", "Изображения", "Rasmlar")                                                             \
    T(fileTooLarge, "The picture is too large to open (more than 30 MB).",                                        \
      "Изображение слишком большое (больше 30 МБ).", "Rasm juda katta (30 MB dan ortiq).")                       \
    T(tooManyPixels, "The picture has too many pixels to open safely.",                                           \
      "В изображении слишком много пикселей, открыть его безопасно нельзя.",                                     \
      "Rasmda piksel juda ko'p, uni xavfsiz ochib bo'lmaydi.")                                                    \
    T(notAPicture, "The file is not a picture that can be read.", "Файл не является читаемым изображением.",     \
      "Fayl o'qiladigan rasm emas.")

// Up to here the list is only a macro definition and yields no code; this line passes it on under
// the area name photos. removePhoto and removeItemPhoto read the same in English and Russian but
// differ in Uzbek, so merging them would lose a wording. The 30 MB in fileTooLarge is written into
// all three texts, not filled in, so a changed limit means editing each of them.
BORVIK_L10N_AREA(photos, BORVIK_TEXTS_PHOTOS)
