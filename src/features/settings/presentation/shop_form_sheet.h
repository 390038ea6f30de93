#pragma once

#include "domain/entities/session.h"
#include "shared/widgets/app_button.h"  // before form_sheet.h, which needs the full type
#include "shared/widgets/form_sheet.h"

#include <QFuture>

namespace borvik {

class AppButton;
class AppTextField;
class ProviderContainer;

/**
 * The owner's form for the shop's name, phone and address. Save sends them to
 * the service (trimmed; an emptied phone or address clears it there), puts
 * the answer into the session, closes and says "Saved". A failure keeps the
 * sheet open with what was typed and shows the error.
 */
class ShopFormSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<Shop>> show(QWidget* anchor, ProviderContainer& container, const Shop& shop);
    ShopFormSheet(ProviderContainer& container, const Shop& shop);

    AppTextField* nameField() const { return m_name; }
    AppTextField* phoneField() const { return m_phone; }
    AppTextField* addressField() const { return m_address; }
    AppButton* saveButton() const { return m_save; }
    void save();

private:
    ProviderContainer& m_container;
    AppTextField* m_name;
    AppTextField* m_phone;
    AppTextField* m_address;
    AppButton* m_save;
};

}  // namespace borvik
