/*
 * Supplies the labels, the note and the save confirmation for editing the shop's name, phone and
 * address, as a list of fixed texts given to the area macro under the name shop.
 */
#pragma once

#include "l10n/l10n_text.h"

// Texts of the shop details sheet.
#define BORVIK_TEXTS_SHOP(T, P)                                                                               \
    T(title, "Shop details", "Реквизиты магазина", "Do'kon rekvizitlari")                                     \
    T(note, "The name appears on reconciliation statements and reminder messages.",                          \
      "Название попадает в акт сверки и напоминания.", "Nom akt-sverka va eslatma xabarlarida chiqadi.")      \
    T(shopName, "Shop name", "Название", "Do'kon nomi")                                                       \
    T(phone, "Phone", "Телефон", "Telefon")                                                                   \
    T(address, "Address", "Адрес", "Manzil")                                                                  \
    T(save, "Save", "Сохранить", "Saqlash")                                                                   \
    T(saved, "Saved", "Сохранено", "Saqlandi")

// The note tells the owner where the name turns up, in reconciliation statements and reminders, so
// it must change if the name is used elsewhere or dropped from either.
BORVIK_L10N_AREA(shop, BORVIK_TEXTS_SHOP)
