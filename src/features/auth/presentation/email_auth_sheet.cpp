/*
 * Runs the email-code exchange in a sheet with two steps, whose state is m_codeSent and m_busy.
 * runMain picks the request for the current step and purpose, and run carries it out: it
 * validates, blocks a second request, waits, then calls the success step or shows the error.
 * refresh redraws the controls from that state and has to follow each change to it. A confirmed
 * flow finishes the overlay route with true, which is the result show promises.
 */
#include "features/auth/presentation/email_auth_sheet.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_presentation.h"
#include "features/auth/session_providers.h"
#include "core/theme/app_theme.h"
#include "core/utils/validators.h"
#include "core/utils/async_step.h"
#include "features/auth/presentation/auth_fields.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/auth_texts.h"
#include "shared/widgets/account_icons.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace borvik {

namespace {

QString titleFor(EmailCodePurpose purpose) {
    switch (purpose) {
    case EmailCodePurpose::reset: return texts::auth::resetTitle();
    case EmailCodePurpose::login: return texts::auth::signInWithEmail();
    // Attach shares the return after the switch, so the function yields a title whichever way the
    // switch is left.
    case EmailCodePurpose::attach: break;
    }
    return texts::auth::attachTitle();
}

}  // namespace

QFuture<std::optional<bool>> EmailAuthSheet::show(QWidget* anchor, ProviderContainer& container,
                                                  EmailCodePurpose purpose, const std::optional<QString>& initialEmail) {
    // The sheet is created without a parent and handed to the route that presents it.
    return OverlayRoute::present<bool>(anchor, new EmailAuthSheet(container, purpose, initialEmail),
                                       OverlayRoute::Kind::sheet);
}

// The controls of both steps are created once, and refresh shows those the current step needs. The
// email typed in the first step is therefore still in its field when the code is confirmed.
EmailAuthSheet::EmailAuthSheet(ProviderContainer& container, EmailCodePurpose purpose,
                               const std::optional<QString>& initialEmail, QWidget* parent)
    : FormSheet(parent), m_container(container), m_purpose(purpose) {
    setObjectName(QStringLiteral("emailAuthSheet"));
    QVBoxLayout* body = this->body();
    body->addWidget(new SheetHandle(titleFor(purpose), nullptr, this));

    m_email = new AppTextField(texts::auth::email(), this);
    m_email->setObjectName(QStringLiteral("email"));
    m_email->setKeyboard(Qt::ImhEmailCharactersOnly);
    m_email->setPrefixIcon(accountIconOf(AccountIcon::alternateEmail, AppTheme::current().colors.onSurfaceVariant));
    m_email->setText(initialEmail.value_or(QString()));
    // An address filled in beforehand needs no typing, so the field asks for focus only when it
    // starts empty.
    m_email->setAutofocus(!initialEmail || initialEmail->isEmpty());
    m_email->setValidator([](const QString& text) -> std::optional<QString> {
        static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
        if (pattern.match(text.trimmed()).hasMatch()) return std::nullopt;
        return texts::auth::invalidEmail();
    });
    connect(m_email, &AppTextField::submitted, this, [this] { runMain(); });

    m_sentLine = new QLabel(this);
    m_sentLine->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_sentLine->setWordWrap(true);

    m_code = new AppTextField(texts::auth::code(), this);
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setKeyboard(Qt::ImhDigitsOnly);
    m_code->setMaxLength(6);
    // Only digits can be typed.
    m_code->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_code));
    // The input validator above accepts shorter text so that the code can be typed digit by digit.
    // The full length is therefore checked here: "12345" can be typed but is refused on confirm.
    m_code->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.size() == 6) return std::nullopt;
        return texts::auth::wrongCode();
    });
    connect(m_code, &AppTextField::submitted, this, [this] {
        // A reset asks for the new password below the code: Enter goes there
        // first rather than sending a request that lacks it.
        if (m_newPassword->isVisibleTo(this) && m_newPassword->text().isEmpty()) {
            m_newPassword->setFocus(Qt::TabFocusReason);
            return;
        }
        runMain();
    });

    m_newPassword = makePasswordField(texts::auth::newPassword(), this);
    // Replaces the object name "password" that makePasswordField has set.
    m_newPassword->setObjectName(QStringLiteral("newPassword"));
    connect(m_newPassword, &AppTextField::submitted, this, [this] { runMain(); });

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.error.name()));

    m_main = new AppButton(QString(), this);
    m_main->setObjectName(QStringLiteral("main"));
    m_main->setFullWidth(true);
    m_main->setAction([this] { runMain(); });
    m_back = new AppButton(texts::auth::changeEmail(), this);
    m_back->setObjectName(QStringLiteral("changeEmail"));
    m_back->setVariant(AppButton::Variant::text);
    m_back->setAction([this] { changeEmail(); });

    body->addWidget(m_email);
    body->addWidget(m_sentLine);
    body->addWidget(m_code);
    body->addWidget(m_newPassword);
    body->addWidget(m_error);
    body->addWidget(m_main);
    body->addWidget(m_back);
    refresh();
}

// isHidden looks at the label's own flag, so the answer does not depend on whether the sheet
// itself is on screen yet.
QString EmailAuthSheet::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Sets each control from m_codeSent, m_busy, m_purpose and the error text, so it can be called at
// any time and as often as needed.
void EmailAuthSheet::refresh() {
    m_email->setEnabled(!m_codeSent);
    m_sentLine->setVisible(m_codeSent);
    m_sentLine->setText(texts::auth::codeSent().arg(m_email->text().trimmed()));
    m_code->setVisible(m_codeSent);
    m_newPassword->setVisible(m_codeSent && m_purpose == EmailCodePurpose::reset);
    m_error->setVisible(!m_error->text().isEmpty());
    m_main->setLabel(m_codeSent ? texts::auth::confirm() : texts::auth::sendCode());
    m_main->setLoading(m_busy);
    m_back->setVisible(m_codeSent);
    // While a request runs the button has an empty action; changeEmail also checks m_busy, which
    // covers direct calls.
    m_back->setAction(m_busy ? std::function<void()>() : [this] { changeEmail(); });
}

void EmailAuthSheet::changeEmail() {
    if (m_busy) return;
    m_codeSent = false;
    // The old code belongs to the earlier request, so it is not carried over to the next one.
    m_code->setText(QString());
    refresh();
    // This has to follow refresh, which enables the email field again: a disabled widget does not
    // take the keyboard.
    m_email->setFocus(Qt::OtherFocusReason);
}

QString EmailAuthSheet::explain(const std::exception_ptr& error) {
    try {
        // An exception_ptr cannot be inspected directly; rethrowing it lets the catch clauses sort
        // it by type.
        std::rethrow_exception(error);
    } catch (const AppException& e) {
        // An exception without a code becomes an empty string, which matches none of the cases and
        // ends in the general description below.
        const QString code = e.code().value_or(QString());
        if (code == QLatin1String("EMAIL_DISABLED")) return texts::auth::emailDisabled();
        if (code == QLatin1String("INVALID_CODE")) return texts::auth::wrongCode();
        if (code == QLatin1String("EMAIL_TAKEN")) return texts::auth::emailTaken();
    } catch (...) {
    }
    return ErrorPresentation::describeError(error, AppL10n::of().kind());
}

void EmailAuthSheet::run(std::function<QFuture<void>()> action, std::function<void()> onSuccess) {
    if (m_busy) return;
    // Validation comes before m_busy is set, so a refused form leaves the sheet ready for another
    // try.
    if (!AppTextField::validateAll(this)) return;
    m_busy = true;
    m_error->clear();
    refresh();
    QFuture<void> pending;
    try {
        // An action may throw before it returns a future. Turning that into a failed future sends
        // both kinds of failure through the same handler.
        pending = action();
    } catch (...) {
        pending = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    // Bound to the sheet: a dismissed sheet takes no further step.
    thenOn(pending, this, [this, onSuccess](QFuture<void> done) {
        try {
            takeResult(done);
            // Cleared before onSuccess, because the send step calls refresh there and would
            // otherwise draw the main button as still loading.
            m_busy = false;
            onSuccess();
        } catch (...) {
            m_busy = false;
            // Reached when the request fails or onSuccess throws. m_codeSent is left alone, so a
            // wrong code keeps the user on the code step.
            m_error->setText(explain(std::current_exception()));
        }
        refresh();
    });
}

void EmailAuthSheet::runMain() {
    AuthController* controller = authControllerOf(m_container);
    if (!controller) return;
    const QString email = m_email->text();
    if (!m_codeSent) {
        // The action captures copies of the purpose and the address, so it does not read the
        // widgets again.
        run([controller, purpose = m_purpose, email] { return controller->repository().requestEmailCode(purpose, email); },
            [this] {
                m_codeSent = true;
                // The code is what the user types next: its field takes the
                // keyboard as it appears (the e-mail field is now disabled).
                refresh();
                m_code->setFocus(Qt::OtherFocusReason);
            });
        return;
    }
    const QString code = m_code->text();
    // Completes the future returned by show with true. Outside an overlay route there is nothing
    // to finish and the sheet stays as it is.
    auto close = [this] {
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(true);
    };
    switch (m_purpose) {
    case EmailCodePurpose::reset: {
        const QString password = m_newPassword->text();
        run([controller, email, code, password] { return controller->repository().resetPassword(email, code, password); },
            [this, close] {
                // The message comes before close because the sheet is its anchor and should still
                // be in place.
                AppSnackbar::success(this, texts::auth::passwordReset());
                close();
            });
        return;
    }
    case EmailCodePurpose::login:
        run([controller, email, code] { return controller->loginWithEmail(email, code); }, close);
        return;
    case EmailCodePurpose::attach:
        run([controller, email, code] { return controller->attachEmail(email, code); },
            [this, close] {
                AppSnackbar::success(this, texts::auth::emailAttached());
                close();
            });
        return;
    }
}

}  // namespace borvik

#include "moc_email_auth_sheet.cpp"
