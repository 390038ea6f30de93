/*
 * Builds the login and registration pages and passes their input to the auth controller. Both
 * constructors create a form without texts, hand it to mountAuthForm, which adds notices, the
 * scaffold and the listeners, and then call retranslate to fill in the labels. submit only starts
 * a request: its progress and failure come back through the controller's state, which
 * followAuthState turns into the busy look and an error snackbar. The email buttons open
 * EmailAuthSheet, which runs its own exchange.
 */
#include "features/auth/presentation/login_screen.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "core/state/engine_context_provider.h"
#include "features/auth/session_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/phone.h"
#include "core/utils/validators.h"
#include "features/auth/presentation/auth_fields.h"
#include "features/auth/presentation/auth_scaffold.h"
#include "features/auth/presentation/email_auth_sheet.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/auth_texts.h"
#include "platform/plugin_registry.h"
#include "platform/secure_storage.h"
#include "shared/widgets/account_icons.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace borvik {

namespace {

// The label starts empty because each page's retranslate sets it.
AppButton* textButton(QWidget* parent) {
    auto* button = new AppButton(QString(), parent);
    button->setVariant(AppButton::Variant::text);
    return button;
}

// The link row under a form: a muted question and a text button.
QWidget* linkRow(QLabel*& question, AppButton* link, QWidget* parent) {
    // Creates the question label and returns it through the reference, so that the page can set
    // its text later. The link already exists and is moved into the row by the layout.
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    question = new QLabel(row);
    question->setProperty("tone", QStringLiteral("variant"));
    layout->addWidget(question);
    layout->addWidget(link);
    layout->addStretch(1);
    return row;
}

// A sign-in refused because the account can no longer act says why, in the
// words the page uses when a session ends so. The service gives the reason
// only for the right password, so this tells the user nothing they could
// not learn by signing in.
std::optional<QString> cannotActText(const std::exception_ptr& error) {
    namespace t = texts::auth;
    try {
        std::rethrow_exception(error);
    } catch (const DeletedShopRemovedHere&) {
        // This type is caught ahead of AppException and answered by type alone, without looking at
        // a code.
        return t::shopDeleted();
    } catch (const AppException& e) {
        const QString code = e.code().value_or(QString());
        if (code == QStringLiteral("USER_INACTIVE")) return t::accessRemoved();
        if (code == QStringLiteral("SHOP_DELETED")) return t::shopWasDeleted();
        if (code == QStringLiteral("ACCOUNT_DELETED")) return t::accountWasDeleted();
    } catch (...) {
    }
    // No value means the failure has no special wording, and showFailure falls back to the general
    // description.
    return std::nullopt;
}

void showFailure(QWidget* screen, const std::exception_ptr& error) {
    AppSnackbar::error(screen,
                       cannotActText(error).value_or(ErrorPresentation::describeError(error, AppL10n::of().kind())));
}

// False only when a storage plugin exists and reports that it is unavailable. A missing plugin
// counts as available, so the page shows no warning then.
bool keyringAvailable(ProviderContainer& container) {
    try {
        auto* storage = container.read(engineContextProvider)->plugins().get<SecureStorage>();
        return !storage || storage->isAvailable();
    } catch (...) {
        return true;  // no host (tests): nothing to say
    }
}

QString sessionEndText(const SessionEndNotice& notice) {
    namespace t = texts::auth;
    switch (notice.reason) {
    case SessionEndNotice::Reason::shopDeleted: return t::shopDeleted();
    case SessionEndNotice::Reason::passwordChanged: return t::passwordChangedSignedOut();
    case SessionEndNotice::Reason::accountDeleted: return t::accountWasDeleted();
    case SessionEndNotice::Reason::signInReused: return t::signInReusedSignedOut();
    // Removed access is the one reason whose text may get a second sentence, so it leaves the
    // switch and is put together below.
    case SessionEndNotice::Reason::accessRemoved: break;
    }
    QString text = t::accessRemoved();
    // With counted false the plain text stands alone. With counted true, an empty unsent adds the
    // "uncounted" sentence, 0 adds nothing, and 3 adds the sentence for 3 unsent items.
    if (!notice.counted) return text;
    if (!notice.unsent) return text + QLatin1Char(' ') + t::unsentUncounted();
    if (*notice.unsent > 0) text += QLatin1Char(' ') + t::unsentStayHere(*notice.unsent);
    return text;
}

// Why the last session ended, when the service ended it (the owner removed
// this seller, the shop was deleted, the password changed): a sign-in page with no word of it
// looks like a fault, and a removed seller's unsent work would go unnoticed.
void addSessionEndNotice(ProviderContainer& container, QWidget* form) {
    AuthController* auth = nullptr;
    try {
        // The lookup may throw as well as return null. Either way the page is built without this
        // notice.
        auth = authControllerOf(container);
    } catch (...) {
    }
    if (!auth) return;
    auto* notice = new QLabel(form);
    notice->setObjectName(QStringLiteral("sessionEndNotice"));
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    notice->setProperty("tone", QStringLiteral("error"));
    // The language signal below can arrive after the controller is gone. The guarded pointer is
    // null by then, so show clears and hides the label instead of reading a destroyed object.
    QPointer<AuthController> guarded(auth);
    auto show = [notice, guarded] {
        const std::optional<SessionEndNotice> current = guarded ? guarded->sessionEndNotice() : std::nullopt;
        notice->setText(current ? sessionEndText(*current) : QString());
        notice->setVisible(current.has_value());
    };
    // Run once by hand, since a session that ended before this page opened sends no further
    // signal.
    show();
    // The label is the context of both connections, so they end when it is destroyed.
    QObject::connect(auth, &AuthController::sessionEndNoticeChanged, notice, show);
    QObject::connect(AppL10n::notifier(), &L10nNotifier::changed, notice, show);
    // Index 0 puts the notice above the fields. It needs a QVBoxLayout on the form, which both
    // pages set before mounting.
    if (auto* column = qobject_cast<QVBoxLayout*>(form->layout())) column->insertWidget(0, notice);
}

// Fills `screen` with the scaffold around `form`, keeps its texts in the
// active language, and follows the auth controller: busy while a request
// runs, its failure shown. Without a keyring the form starts by saying so:
// a sign-in could not be kept.
AuthScaffold* mountAuthForm(QWidget* screen, ProviderContainer& container, QWidget* form, AppButton* submit,
                            std::function<void()> retranslate) {
    // The check is made once, when the page is built; later language changes only replace the
    // text.
    if (!keyringAvailable(container)) {
        auto* notice = new QLabel(form);
        notice->setObjectName(QStringLiteral("noKeyring"));
        notice->setTextFormat(Qt::PlainText);
        notice->setWordWrap(true);
        notice->setProperty("tone", QStringLiteral("error"));
        notice->setText(texts::auth::noKeyring());
        QObject::connect(AppL10n::notifier(), &L10nNotifier::changed, notice,
                         [notice] { notice->setText(texts::auth::noKeyring()); });
        if (auto* column = qobject_cast<QVBoxLayout*>(form->layout())) column->insertWidget(0, notice);
    }
    // Both notices insert themselves at index 0, so this one, added second, ends up above the
    // keyring warning.
    addSessionEndNotice(container, form);
    // The form has no parent until the scaffold takes it in here.
    auto* scaffold = new AuthScaffold(form, screen);
    auto* root = new QVBoxLayout(screen);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scaffold);
    // Connects retranslate without calling it: the page's m_scaffold is assigned only after this
    // function returns, and retranslate uses it.
    QObject::connect(AppL10n::notifier(), &L10nNotifier::changed, screen, retranslate);
    // The loading callback runs once inside this call, so a page opened during a request starts
    // out busy. The scaffold and the submit button must therefore exist already.
    followAuthState(
        container, screen,
        [scaffold, submit](bool loading) {
            scaffold->setLoading(loading);
            submit->setLoading(loading);
        },
        [screen](const std::exception_ptr& error) { showFailure(screen, error); });
    return scaffold;
}

}  // namespace

LoginScreen::LoginScreen(ProviderContainer& container, Navigate navigate, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigate(std::move(navigate)) {
    setObjectName(QStringLiteral("loginScreen"));
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_phone = makePhoneField(form);
    m_phone->setAutofocus(true);
    // The label is left empty here and filled by retranslate, as for the buttons below.
    m_password = makePasswordField(QString(), form);
    // Enter in the last field submits the form, while the phone field has the "next" keyboard
    // action.
    connect(m_password, &AppTextField::submitted, this, [this] { submit(); });
    m_submit = new AppButton(QString(), form);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setFullWidth(true);
    m_submit->setAction([this] { submit(); });

    m_withEmail = textButton(form);
    m_withEmail->setIcon(accountIconOf(AccountIcon::alternateEmail, AppTheme::current().colors.primary));
    // The returned future is dropped, because the page has nothing to do with the result itself.
    m_withEmail->setAction([this] { EmailAuthSheet::show(this, m_container, EmailCodePurpose::login); });
    m_forgot = textButton(form);
    m_forgot->setAction([this] { EmailAuthSheet::show(this, m_container, EmailCodePurpose::reset); });
    auto* emailRow = new QHBoxLayout;
    emailRow->addStretch(1);
    emailRow->addWidget(m_withEmail);
    emailRow->addWidget(m_forgot);
    emailRow->addStretch(1);

    m_signUp = textButton(form);
    m_signUp->setAction([this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (m_navigate) m_navigate(QStringLiteral("register"));
    });

    layout->addWidget(m_phone);
    layout->addWidget(m_password);
    layout->addSpacing(8);
    layout->addWidget(m_submit);
    layout->addSpacing(4);
    layout->addLayout(emailRow);
    layout->addWidget(linkRow(m_noAccount, m_signUp, form));

    m_scaffold = mountAuthForm(this, m_container, form, m_submit, [this] { retranslate(); });
    // Must follow mountAuthForm, which supplies the m_scaffold that retranslate writes the titles
    // to.
    retranslate();
}

void LoginScreen::retranslate() {
    m_scaffold->setTitles(texts::auth::loginTitle(), texts::auth::loginSubtitle());
    m_phone->setLabel(texts::auth::phone());
    m_password->setLabel(texts::auth::password());
    m_submit->setLabel(texts::auth::loginButton());
    m_withEmail->setLabel(texts::auth::signInWithEmail());
    m_forgot->setLabel(texts::auth::forgotPassword());
    m_noAccount->setText(texts::auth::noAccount());
    m_signUp->setLabel(texts::auth::signUpLink());
}

void LoginScreen::submit() {
    // Enter in the password field calls submit without going through the button, so the loading
    // flag is checked here to keep a second request from starting.
    if (m_submit->isLoading()) return;
    if (!AppTextField::validateAll(this)) return;
    if (AuthController* controller = authControllerOf(m_container)) {
        // Nothing is awaited here: a failure shows up in the auth state and reaches showFailure
        // from there. The phone is normalized because the field holds formatted text.
        controller->login(normalizePhone(m_phone->text()), m_password->text());
    }
}

RegisterScreen::RegisterScreen(ProviderContainer& container, Navigate navigate, QWidget* parent)
    : QWidget(parent), m_container(container), m_navigate(std::move(navigate)) {
    setObjectName(QStringLiteral("registerScreen"));
    auto* form = new QWidget;
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Shop name and full name share the same validator and "next" action; they differ in the
    // object name, and their labels come from retranslate.
    auto nameField = [form](const char* name) {
        auto* field = new AppTextField(QString(), form);
        field->setObjectName(QString::fromLatin1(name));
        field->setKeyboardAction(AppTextField::KeyboardAction::next);
        field->setValidator([](const QString& text) { return Validators::name(text, AppL10n::of().kind()); });
        return field;
    };
    m_shopName = nameField("shopName");
    m_shopName->setAutofocus(true);
    m_fullName = nameField("fullName");
    m_phone = makePhoneField(form);
    m_password = makePasswordField(QString(), form);
    connect(m_password, &AppTextField::submitted, this, [this] { submit(); });
    m_submit = new AppButton(QString(), form);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setFullWidth(true);
    m_submit->setAction([this] { submit(); });
    m_logIn = textButton(form);
    // The counterpart of the login page's sign-up link, with the same check for an empty callback.
    m_logIn->setAction([this] {
        if (m_navigate) m_navigate(QStringLiteral("login"));
    });

    layout->addWidget(m_shopName);
    layout->addWidget(m_fullName);
    layout->addWidget(m_phone);
    layout->addWidget(m_password);
    layout->addSpacing(8);
    layout->addWidget(m_submit);
    layout->addSpacing(4);
    layout->addWidget(linkRow(m_haveAccount, m_logIn, form));

    // Shares the mounting steps with the login page, so notices, busy state and failures behave
    // alike on both.
    m_scaffold = mountAuthForm(this, m_container, form, m_submit, [this] { retranslate(); });
    retranslate();
}

void RegisterScreen::retranslate() {
    m_scaffold->setTitles(texts::auth::registerTitle(), texts::auth::registerSubtitle());
    m_shopName->setLabel(texts::auth::shopName());
    m_fullName->setLabel(texts::auth::fullName());
    m_phone->setLabel(texts::auth::phone());
    m_password->setLabel(texts::auth::password());
    // The same text labels the link on the login page, so a change to it shows in both places.
    m_submit->setLabel(texts::auth::signUpLink());
    m_haveAccount->setText(texts::auth::haveAccount());
    m_logIn->setLabel(texts::auth::logInLink());
}

void RegisterScreen::submit() {
    // As on the login page, this stops Enter from sending a second request while one runs.
    if (m_submit->isLoading()) return;
    if (!AppTextField::validateAll(this)) return;
    if (AuthController* controller = authControllerOf(m_container)) {
        // Spaces around the names are dropped, but the password goes out exactly as typed, since a
        // space can be part of it.
        controller->registerShop(m_shopName->text().trimmed(), m_fullName->text().trimmed(),
                                 normalizePhone(m_phone->text()), m_password->text());
    }
}

}  // namespace borvik

#include "moc_login_screen.cpp"
