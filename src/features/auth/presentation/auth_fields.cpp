/*
 * Builds the phone and password inputs the auth forms share, and relays the auth controller's
 * state to a page. Each field carries its own validator, so a form only has to start validation
 * and read the text. followAuthState turns state changes into two callbacks, one for the loading
 * flag and one for new errors.
 */
#include "features/auth/presentation/auth_fields.h"

#include "features/auth/session_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/phone.h"
#include "core/utils/validators.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/auth_texts.h"
#include "shared/widgets/account_icons.h"
#include "shared/widgets/app_text_field.h"

#include <QAction>

namespace borvik {

AppTextField* makePhoneField(QWidget* parent) {
    auto* field = new AppTextField(texts::auth::phone(), parent);
    field->setObjectName(QStringLiteral("phone"));
    field->setKeyboard(Qt::ImhDialableCharactersOnly);
    field->setKeyboardAction(AppTextField::KeyboardAction::next);
    field->setInputFormatters({[](const QString& text, int) {
        const UzPhoneInputFormatter::Value value = UzPhoneInputFormatter::format(text);
        return TextEditResult{value.text, value.cursor};
    }});
    // The language is looked up when the check runs, so the message follows a language change made
    // after the field was built.
    field->setValidator([](const QString& text) { return Validators::phone(text, AppL10n::of().kind()); });
    return field;
}

AppTextField* makePasswordField(const QString& label, QWidget* parent) {
    auto* field = new AppTextField(label, parent);
    field->setObjectName(QStringLiteral("password"));
    field->setObscured(true);
    field->setValidator([](const QString& text) { return Validators::password(text, AppL10n::of().kind()); });
    auto* eye = new QAction(field);
    eye->setObjectName(QStringLiteral("togglePassword"));
    // Both lambdas below hold copies of this pointer, so a toggle in one is seen by the other; a
    // bool captured by value would split into separate copies.
    auto hidden = std::make_shared<bool>(true);
    auto refresh = [eye, hidden] {
        const QColor color = AppTheme::current().colors.onSurfaceVariant;
        eye->setIcon(accountIconOf(*hidden ? AccountIcon::visibility : AccountIcon::visibilityOff, color));
        eye->setToolTip(*hidden ? texts::auth::showPassword() : texts::auth::hidePassword());
    };
    refresh();
    QObject::connect(eye, &QAction::triggered, field, [field, hidden, refresh] {
        *hidden = !*hidden;
        field->setObscured(*hidden);
        refresh();
    });
    field->setSuffixAction(eye);
    return field;
}

void followAuthState(ProviderContainer& container, QWidget* context, std::function<void(bool)> onLoading,
                     std::function<void(const std::exception_ptr&)> onError) {
    auto lastError = std::make_shared<std::exception_ptr>();
    auto read = [&container, lastError, onLoading, onError](bool report) {
        const SessionState& state = container.read(authControllerProvider)->state();
        onLoading(state.isLoading());
        // An error counts only once loading is over. If a retry fails with the same exception_ptr,
        // the loading state in between has reset lastError to null, so the failure is reported
        // again.
        const std::exception_ptr error = !state.isLoading() && state.hasError() ? state.error() : nullptr;
        if (report && error && error != *lastError && onError) onError(error);
        *lastError = error;
    };
    // Takes note of an error that is already there without reporting it, so opening a page does
    // not repeat an old failure.
    read(false);
    container.listen(authControllerProvider, context, [read] { read(true); });
}

}  // namespace borvik
