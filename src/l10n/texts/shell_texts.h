#pragma once

#include "l10n/l10n_text.h"

// Texts of the shell: its destinations, the product name in the sidebar and
// the titles of the routed screens.
#define BORVIK_TEXTS_SHELL(T, P)                                                       \
    T(productName, "Borvik", "Borvik", "Borvik")                                       \
    T(home, "Home", "Главная", "Asosiy")                                               \
    T(customers, "Customers", "Клиенты", "Mijozlar")                                   \
    T(debts, "Debts", "Долги", "Qarzlar")                                              \
    T(cashBook, "Cash book", "Касса", "Kassa")                                         \
    T(profile, "Profile", "Профиль", "Profil")                                         \
    T(payments, "Payments", "Платежи", "To'lovlar")                                    \
    T(reminders, "Reminders", "Напоминания", "Eslatmalar")                             \
    T(reports, "Reports", "Отчёты", "Hisobotlar")                                      \
    T(settings, "Settings", "Настройки", "Sozlamalar")                                 \
    T(staff, "Staff", "Сотрудники", "Xodimlar")                                        \
    T(activityLog, "Activity log", "Журнал действий", "Amallar jurnali")               \
    T(logIn, "Log in", "Вход", "Kirish")                                               \
    T(signUp, "Sign up", "Регистрация", "Ro'yxatdan o'tish")

BORVIK_L10N_AREA(shell, BORVIK_TEXTS_SHELL)
