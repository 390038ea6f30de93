#pragma once

#include "domain/entities/customer.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/form_sheet.h"

#include <QFuture>

#include <optional>

namespace borvik {

class AppButton;
class AppTextField;
class LedgerController;
class ProviderContainer;

// What the CustomerFormSheet opens with.
struct CustomerFormOptions {
    std::optional<Customer> customer = std::nullopt;
    QString initialName = {};
    QString initialPhone = {};
};

/**
 * Creates a customer or edits one. The phone is stored normalised
 * ("+998901234567"); a phone another live customer has is saved only after
 * the user confirms.
 *
 * @code
 *   thenOn(CustomerFormSheet::show(this, container), this, [this](std::optional<Customer> saved) { ... });
 *   CustomerFormSheet::show(this, container, {.customer = shown});   // edit
 * @endcode
 */
class CustomerFormSheet : public FormSheet {
    Q_OBJECT
public:
    using Options = CustomerFormOptions;

    static QFuture<std::optional<Customer>> show(QWidget* anchor, ProviderContainer& container,
                                                 const Options& options = {});

    CustomerFormSheet(ProviderContainer& container, const Options& options, QWidget* parent = nullptr);

    AppTextField* nameField() const { return m_name; }
    AppTextField* phoneField() const { return m_phone; }
    AppTextField* addressField() const { return m_address; }
    AppTextField* noteField() const { return m_note; }
    AppButton* saveButton() const { return m_save; }

    void save();

private:
    QFuture<Customer> write(LedgerController& ledger, std::optional<QString> phone, bool allowDuplicate);

    ProviderContainer& m_container;
    std::optional<Customer> m_customer;
    AppTextField* m_name;
    AppTextField* m_phone;
    AppTextField* m_address;
    AppTextField* m_note;
    AppButton* m_save;
    bool m_checking = false;
};

}  // namespace borvik
