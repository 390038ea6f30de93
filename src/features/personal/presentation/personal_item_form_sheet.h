#pragma once

#include "domain/entities/personal.h"
#include "shared/widgets/form_sheet.h"

#include <QDate>
#include <QFuture>

#include <optional>

class QCheckBox;

namespace borvik {

class AppTextField;
class ChoiceChips;
class DateTile;
class ItemPhotoBlock;
class MoneyField;
class SheetHandle;
class ProviderContainer;

// The form of one personal item: adds one of `kind` (starting on
// `initialDate` when given) or edits `item`, and deletes an existing one.
class PersonalItemFormSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<PersonalItem>> show(QWidget* anchor, ProviderContainer& container, PersonalKind kind,
                                                     const std::optional<QDate>& initialDate = std::nullopt,
                                                     const std::optional<PersonalItem>& item = std::nullopt);

    PersonalItemFormSheet(ProviderContainer& container, PersonalKind kind, const std::optional<QDate>& initialDate,
                          const std::optional<PersonalItem>& item, QWidget* parent = nullptr);

    AppTextField* titleField() const { return m_title; }
    AppTextField* authorField() const { return m_author; }
    MoneyField* priceField() const { return m_price; }
    ChoiceChips* statusChips() const { return m_statusChips; }
    QCheckBox* yearlySwitch() const { return m_yearly; }
    // Special days only; null for the other kinds.
    ItemPhotoBlock* photoBlock() const { return m_photo; }
    // The sheet's head: a new special day's follows the kind of day chosen.
    QString sheetTitle() const;
    const std::optional<QDate>& date() const { return m_date; }
    void setDate(const std::optional<QDate>& date);
    void chooseStatus(int index);
    void save();
    // Asks, then deletes the item being edited.
    void remove();

private:
    void refreshDate();
    void refreshTitle();

    ProviderContainer& m_container;
    PersonalKind m_kind;
    std::optional<PersonalItem> m_editing;
    QStringList m_statuses;
    QString m_status;
    std::optional<QDate> m_date;
    AppTextField* m_title;
    AppTextField* m_author = nullptr;
    ChoiceChips* m_statusChips;
    DateTile* m_dateTile;
    SheetHandle* m_handle;
    QCheckBox* m_yearly = nullptr;
    MoneyField* m_price = nullptr;
    AppTextField* m_note;
    ItemPhotoBlock* m_photo = nullptr;
};

}  // namespace borvik
