#pragma once

#include "domain/entities/session.h"
#include "shared/widgets/app_button.h"  // before form_sheet.h, which needs the full type
#include "shared/widgets/form_sheet.h"

#include <QFuture>

namespace borvik {

class AppTextField;
class ProviderContainer;

/**
 * The new seller's form: full name, phone and password, checked only when
 * "Save" is pressed. The service gets the trimmed name, the phone in its
 * stored form and the password as typed; the sheet closes on success and
 * stays with what was typed on a failure.
 */
class StaffFormSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<AuthUser>> show(QWidget* anchor, ProviderContainer& container);
    explicit StaffFormSheet(ProviderContainer& container);

    AppTextField* nameField() const { return m_name; }
    AppTextField* phoneField() const { return m_phone; }
    AppTextField* passwordField() const { return m_password; }
    void save();

private:
    ProviderContainer& m_container;
    AppTextField* m_name;
    AppTextField* m_phone;
    AppTextField* m_password;
};

// A seller's new password, sent as typed.
class StaffPasswordSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<AuthUser>> show(QWidget* anchor, ProviderContainer& container, const AuthUser& user);
    StaffPasswordSheet(ProviderContainer& container, const AuthUser& user);

    AppTextField* passwordField() const { return m_password; }
    void save();

private:
    ProviderContainer& m_container;
    AuthUser m_user;
    AppTextField* m_password;
};

}  // namespace borvik
