#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace borvik {

class AppButton;
class AppTextField;
class AuthScaffold;
class ProviderContainer;

// "/login": phone and password, links to the email sheet (sign-in by code,
// forgotten password) and to registration. A session arriving moves the
// router on; a failed sign-in shows describeError in the error snackbar.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString& routeName)>;
    LoginScreen(ProviderContainer& container, Navigate navigate, QWidget* parent = nullptr);

    // Validates, then signs in with the normalised phone and the password as typed.
    void submit();

private:
    void retranslate();

    ProviderContainer& m_container;
    Navigate m_navigate;
    AuthScaffold* m_scaffold;
    AppTextField* m_phone;
    AppTextField* m_password;
    AppButton* m_submit;
    AppButton* m_withEmail;
    AppButton* m_forgot;
    AppButton* m_signUp;
    QLabel* m_noAccount;
};

// "/register": a new shop with its owner.
class RegisterScreen : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString& routeName)>;
    RegisterScreen(ProviderContainer& container, Navigate navigate, QWidget* parent = nullptr);

    // Validates, then registers with trimmed names, the normalised phone and
    // the password as typed.
    void submit();

private:
    void retranslate();

    ProviderContainer& m_container;
    Navigate m_navigate;
    AuthScaffold* m_scaffold;
    AppTextField* m_shopName;
    AppTextField* m_fullName;
    AppTextField* m_phone;
    AppTextField* m_password;
    AppButton* m_submit;
    AppButton* m_logIn;
    QLabel* m_haveAccount;
};

}  // namespace borvik
