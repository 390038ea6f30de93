/*
 * Names the places a user can move between and describes the keyboard shortcuts, as a macro list
 * passed to the area macro under the name shell. All entries are fixed texts, so only T is used; P
 * stays in the parameter list to give it the same two-parameter shape as the lists that have
 * counted texts. The product name is spelled alike in the three languages, and the security list
 * has its own copy, so a rename has to cover both.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the shell: its destinations, the product name in the sidebar and
// the titles of the routed screens.
#define BORVIK_TEXTS_SHELL(T, P)                                                       \
    T(productName, "Borvik", "Borvik", "Borvik")                                         \
    T(keyboardShortcuts, "Keyboard shortcuts", "Горячие клавиши", "Tezkor tugmalar")   \
    T(keysNewCustomer, "New customer", "Новый клиент", "Yangi mijoz")                  \
    T(keysNewDebt, "New debt", "Новый долг", "Yangi qarz")                             \
    T(keysNewPayment, "New payment", "Новый платёж", "Yangi to'lov")                   \
    T(keysSearch, "Search customers", "Поиск клиентов", "Mijozlarni qidirish")         \
    T(keysVoice, "Voice entry", "Голосовой ввод", "Ovozli kiritish")                   \
    T(keysSave, "Save the form", "Сохранить форму", "Formani saqlash")                 \
    T(keysEnter, "Next field; in the last field, save", "Следующее поле; в последнем — сохранить", \
      "Keyingi maydon; oxirgisida — saqlash")                                          \
    T(keysTab, "Next / previous control", "Следующий / предыдущий элемент",           \
      "Keyingi / oldingi element")                                                     \
    T(keysEscape, "Close a form, or go back", "Закрыть форму или вернуться назад",     \
      "Oynani yopish yoki orqaga qaytish")                                             \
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

// The keys entries say what a shortcut does, not which key to press, so a changed key binding
// needs no new translation. Behaviour is still described: keysEnter promises that Enter moves on
// and saves from the last field, and keysEscape that Escape closes a form or goes back, so these
// texts must follow the handling of those keys. The words for settings and staff also appear as
// title in those two areas; change them together to keep them matching.
BORVIK_L10N_AREA(shell, BORVIK_TEXTS_SHELL)
