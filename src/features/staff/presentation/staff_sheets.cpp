/*
 * Provides two sheets, one that adds a seller and one that sets a seller's password. Both take the
 * same path: show() presents the sheet, the button or Enter in the password field calls save(),
 * and save() hands submit() a validation step and a write through the staff controller. The saved
 * signal then brings up the success message. The future from show() carries the resulting user, or
 * nothing.
 */
#include "features/staff/presentation/staff_sheets.h"

#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "features/auth/presentation/auth_fields.h"
#include "features/staff/staff_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/staff_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::staff;

QFuture<std::optional<AuthUser>> StaffFormSheet::show(QWidget* anchor, ProviderContainer& container) {
    return OverlayRoute::present<AuthUser>(anchor, new StaffFormSheet(container), OverlayRoute::Kind::sheet);
}

StaffFormSheet::StaffFormSheet(ProviderContainer& container) : m_container(container) {
    setObjectName(QStringLiteral("staffFormSheet"));
    QVBoxLayout* column = body();
    column->addWidget(new SheetHandle(t::newMember()));
    auto* note = makeLabel(t::roleNote(), "bodySmall", this);
    note->setWordWrap(true);
    column->addWidget(note);
    m_name = new AppTextField(t::fullName(), this);
    m_name->setObjectName(QStringLiteral("fullName"));
    m_name->setAutofocus(true);
    m_name->setKeyboardAction(AppTextField::KeyboardAction::next);
    // The language is read at each validation, so the message follows a change made while the
    // sheet is open.
    m_name->setValidator([](const QString& text) { return Validators::name(text, AppL10n::of().kind()); });
    m_phone = makePhoneField(this);
    m_phone->setLabel(t::phone());
    m_password = makePasswordField(t::password(), this);
    column->addWidget(m_name);
    column->addWidget(m_phone);
    column->addWidget(m_password);
    // The button and the Enter connection below lead to the same save(), so both go through the
    // same validation.
    addSaveButton(t::save(), [this] { save(); }, SaveKeys::buttonOnly);
    // Enter on the last field saves, as in every other form.
    connect(m_password, &AppTextField::submitted, this, [this] { save(); });
    connect(this, &FormSheet::saved, this, [this] { AppSnackbar::success(this, t::memberAdded()); });
}

void StaffFormSheet::save() {
    ProviderContainer* container = &m_container;
    // The first function decides whether the fields are valid; the second starts the write. The
    // second reads the fields when it is called, not when save() is.
    submit<AuthUser>([this] { return AppTextField::validateAll(this); },
                     [this, container] {
                         return container->read(staffControllerProvider)
                             ->addSeller(m_name->text(), m_phone->text(), m_password->text());
                     });
}

QFuture<std::optional<AuthUser>> StaffPasswordSheet::show(QWidget* anchor, ProviderContainer& container,
                                                          const AuthUser& user) {
    return OverlayRoute::present<AuthUser>(anchor, new StaffPasswordSheet(container, user), OverlayRoute::Kind::sheet);
}

// The sheet keeps its own copy of the user, so the staff list may be reloaded and its rows rebuilt
// while the sheet is open.
StaffPasswordSheet::StaffPasswordSheet(ProviderContainer& container, const AuthUser& user)
    : m_container(container), m_user(user) {
    setObjectName(QStringLiteral("staffPasswordSheet"));
    QVBoxLayout* column = body();
    column->addWidget(new SheetHandle(t::changePassword()));
    // Shows whose password is being changed, as the title does not say.
    column->addWidget(makeLabel(user.fullName, "bodySmall", this));
    m_password = makePasswordField(t::newPassword(), this);
    m_password->setAutofocus(true);
    column->addWidget(m_password);
    // As in the seller form, the button and Enter share one save().
    addSaveButton(t::save(), [this] { save(); }, SaveKeys::buttonOnly);
    connect(m_password, &AppTextField::submitted, this, [this] { save(); });
    connect(this, &FormSheet::saved, this, [this] { AppSnackbar::success(this, t::passwordChanged()); });
}

void StaffPasswordSheet::save() {
    ProviderContainer* container = &m_container;
    // Only the id identifies the seller to the controller; the name is used for display alone. The
    // id is copied so that the write holds its own value.
    const QString userId = m_user.id;
    submit<AuthUser>([this] { return AppTextField::validateAll(this); },
                     [this, container, userId] {
                         // The password is passed on exactly as the field holds it, without
                         // trimming.
                         return container->read(staffControllerProvider)->changePassword(userId, m_password->text());
                     });
}

}  // namespace borvik

#include "moc_staff_sheets.cpp"
