#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace borvik {

class AppTextField;
class ProviderContainer;

// The phone field of both pages: phone keyboard, the +998 formatter and
// Validators::phone.
AppTextField* makePhoneField(QWidget* parent);
// A password field hidden by default with an eye button that shows it
// ("Show password" / "Hide password"), Validators::password.
AppTextField* makePasswordField(const QString& label, QWidget* parent);

// Calls `onError` whenever the auth state changes to an error that is not
// loading, for as long as `context` lives; the state found now does not count.
// `onLoading` gets the loading flag on every change (and once now).
void followAuthState(ProviderContainer& container, QWidget* context, std::function<void(bool loading)> onLoading,
                     std::function<void(const std::exception_ptr&)> onError);

}  // namespace borvik
