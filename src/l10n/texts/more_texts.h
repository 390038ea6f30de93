/*
 * Gives the profile menu its labels in English, Russian and Uzbek, along with the role names for
 * owner and seller. The rows form a macro list whose T parameter is replaced by whatever the
 * expanding code needs, so the labels are written once however often the list is used. Control
 * never passes through this code at run time by itself; the preprocessor turns the rows into
 * declarations or data when BORVIK_L10N_AREA receives the list on the last line. Every row is a
 * plain T entry, since no label here contains a count or a value to fill in.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the More (Profile) screen.
#define BORVIK_TEXTS_MORE(T, P)                                                                               \
    T(profile, "Profile", "Профиль", "Profil")                                                                \
    T(calendar, "Calendar", "Календарь", "Kalendar")                                                          \
    T(myPlans, "My plans", "Мои планы", "Rejalarim")                                                          \
    T(myBooks, "My books", "Мои книги", "Kitoblarim")                                                         \
    T(myAchievements, "My achievements", "Мои достижения", "Yutuqlarim")                                      \
    T(specialDays, "Birthdays and special days", "Дни рождения и важные даты",                               \
      "Tug'ilgan kunlar va muhim kunlar")                                                                     \
    T(payments, "Payments", "Платежи", "To'lovlar")                                                           \
    T(reminders, "Reminders", "Напоминания", "Eslatmalar")                                                    \
    T(reports, "Reports", "Отчёты", "Hisobotlar")                                                             \
    T(utilities, "Utilities and payments", "Коммунальные и платежи", "Kommunal va to'lovlar")                 \
    T(cashReport, "Cash book report", "Отчёт кассы", "Kassa hisoboti")                                        \
    T(staff, "Staff", "Сотрудники", "Xodimlar")                                                               \
    T(activityLog, "Activity log", "Журнал действий", "Amallar jurnali")                                      \
    T(background, "Background", "Фон", "Orqa fon")                                                            \
    T(settings, "Settings", "Настройки", "Sozlamalar")                                                        \
    T(logOut, "Log out", "Выйти", "Chiqish")                                                                  \
    T(changePhoto, "Change photo", "Изменить фото", "Rasmni o'zgartirish")                                    \
    T(addEmail, "Add email", "Добавить email", "Email qo'shish")                                              \
    T(owner, "Owner", "Владелец", "Egasi")                                                                    \
    T(seller, "Seller", "Продавец", "Sotuvchi")

// Some labels here have twins in the personal area: myPlans, myBooks, myAchievements and
// specialDays carry the same three texts as titlePlan, titleBook, titleAchievement and titleEvent
// there. Nothing links the two sets, so renaming "My plans" in one place leaves the other with the
// old name; change both to keep them alike. A key is used as a macro argument without quotes, so
// it is a bare token and renaming it also means changing the code that refers to it. The area name
// more is likewise a token, not a string.
BORVIK_L10N_AREA(more, BORVIK_TEXTS_MORE)
