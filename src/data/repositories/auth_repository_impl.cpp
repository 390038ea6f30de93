/*
 * Signs users in and out, restores the session at start and carries the email-code, password and
 * account-deletion calls. Sign-ins share one path: post, parse, store the tokens, store the
 * profile, then deliver the session. The token store is the shared state: restoreSession starts
 * from its refresh token and falls back to the stored profile when the service can't be reached,
 * while logout and a confirmed deletion clear it. Steps are chained with whenDone, and a Completer
 * carries the result or failure to the returned future.
 */
#include "data/repositories/auth_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/utils/async_step.h"
#include "data/local/token_store.h"
#include "data/remote/account_dtos.h"
#include "data/remote/api_client.h"
#include "l10n/app_l10n.h"

namespace borvik {

namespace {

std::string text(const QString& value) { return value.toStdString(); }

// The text is what lastKnownSession later parses with MeDto::fromJson, so the two JSON directions
// have to stay in step; otherwise an offline start finds no usable profile.
QString profileOf(const UserDto& user, const ShopDto& shop) {
    return QString::fromStdString(MeDto{user, shop}.toJson().dump());
}

// Rethrows to test the type, since an exception_ptr can't be inspected directly. `error` must not
// be null.
bool isUnauthorized(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorizedException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

AuthRepositoryImpl::AuthRepositoryImpl(std::shared_ptr<ApiClient> apiClient, std::shared_ptr<TokenStore> tokenStore)
    : m_api(std::move(apiClient)), m_tokens(std::move(tokenStore)) {}

// The common end of login, registerShop and loginWithEmailCode. It sends no token, because the
// answer is what brings one.
QFuture<Session> AuthRepositoryImpl::authenticate(const QString& path, const nlohmann::ordered_json& body) {
    Completer<Session> done;
    whenDone(m_api->call(HttpRequest::post(path, body, {.skipAuth = true})), m_api.get(),
             [this, done](QFuture<HttpResponse>& answered) mutable {
                 done.guard([&] {
                     // Parsing comes before the first write, so a malformed answer fails the
                     // sign-in with the stored tokens and profile untouched.
                     const AuthResultDto result = AuthResultDto::fromJson(unwrapEnvelope(takeResult(answered).body));
                     Session session{result.user.toUser(), result.shop.toShop(), result.accessToken,
                                     result.refreshToken};
                     const QString profile = profileOf(result.user, result.shop);
                     // The tokens are written first, then the profile, and only then is the
                     // session delivered, so a caller that gets it finds both writes ended.
                     // Neither write's outcome is read: the session is delivered however they
                     // went.
                     whenDone(m_tokens->save(result.accessToken, result.refreshToken), m_api.get(),
                              [this, done, session, profile](QFuture<void>&) mutable {
                                  whenDone(m_tokens->saveProfile(profile), m_api.get(),
                                           [done, session](QFuture<void>&) mutable { done.finish(session); });
                              });
                 });
             });
    return done.future();
}

QFuture<void> AuthRepositoryImpl::postIgnoringBody(const QString& path, const nlohmann::ordered_json& body,
                                                   bool skipAuth) {
    Completer<void> done;
    whenDone(m_api->call(HttpRequest::post(path, body, {.skipAuth = skipAuth})), m_api.get(),
             [done](QFuture<HttpResponse>& answered) mutable {
                 done.guard([&] {
                     // Taken only for what it throws: a failed call passes to `done` through the
                     // guard, and the body of a good one is dropped.
                     takeResult(answered);
                     done.finish();
                 });
             });
    return done.future();
}

// Phone and password go exactly as given, unlike the email and code of the other calls, which are
// trimmed.
QFuture<Session> AuthRepositoryImpl::login(const QString& phone, const QString& password) {
    nlohmann::ordered_json body;
    body["phone"] = text(phone);
    body["password"] = text(password);
    return authenticate(QStringLiteral("/auth/login"), body);
}

QFuture<Session> AuthRepositoryImpl::registerShop(const QString& shopName, const QString& fullName,
                                                  const QString& phone, const QString& password) {
    nlohmann::ordered_json body;
    body["shop_name"] = text(shopName);
    body["full_name"] = text(fullName);
    body["phone"] = text(phone);
    body["password"] = text(password);
    return authenticate(QStringLiteral("/auth/register"), body);
}

QFuture<Session> AuthRepositoryImpl::loginWithEmailCode(const QString& email, const QString& code) {
    nlohmann::ordered_json body;
    // Trimmed because spaces picked up in typing or pasting are no part of an address or code.
    body["email"] = text(email.trimmed());
    body["code"] = text(code.trimmed());
    return authenticate(QStringLiteral("/auth/email/login/confirm"), body);
}

QFuture<void> AuthRepositoryImpl::requestEmailCode(EmailCodePurpose purpose, const QString& email) {
    nlohmann::ordered_json body;
    body["email"] = text(email.trimmed());
    // The service writes the code's message in the language the app shows.
    body["language"] = text(AppL10n::of().localeName());
    // Attaching adds an address to the account already signed in, so only that request carries the
    // token. A login or reset is asked for without a session and skips it. `reset` leaves the
    // switch for the return below it, which also gives the function an end on every path.
    switch (purpose) {
    case EmailCodePurpose::attach: return postIgnoringBody(QStringLiteral("/auth/email/attach/request"), body, false);
    case EmailCodePurpose::login: return postIgnoringBody(QStringLiteral("/auth/email/login/request"), body, true);
    case EmailCodePurpose::reset: break;
    }
    return postIgnoringBody(QStringLiteral("/auth/password/reset/request"), body, true);
}

QFuture<void> AuthRepositoryImpl::resetPassword(const QString& email, const QString& code,
                                                const QString& newPassword) {
    nlohmann::ordered_json body;
    body["email"] = text(email.trimmed());
    body["code"] = text(code.trimmed());
    // The new password is not trimmed: spaces in it are part of it, and login sends them too.
    body["new_password"] = text(newPassword);
    return postIgnoringBody(QStringLiteral("/auth/password/reset/confirm"), body, true);
}

QFuture<QString> AuthRepositoryImpl::attachEmail(const QString& email, const QString& code) {
    nlohmann::ordered_json body;
    body["email"] = text(email.trimmed());
    body["code"] = text(code.trimmed());
    Completer<QString> done;
    // Used only when the answered user carries no email: the caller then gets the typed address,
    // trimmed and in lower case. The request above sends the address trimmed but with its case as
    // typed.
    const QString typed = email.trimmed().toLower();
    // Sent with the session's token, unlike the other confirmations here, since it changes the
    // signed-in user.
    whenDone(m_api->call(HttpRequest::post(QStringLiteral("/auth/email/attach/confirm"), body)), m_api.get(),
             [done, typed](QFuture<HttpResponse>& answered) mutable {
                 done.guard([&] {
                     const UserDto user = UserDto::fromJson(unwrapEnvelope(takeResult(answered).body));
                     done.finish(user.email.value_or(typed));
                 });
             });
    return done.future();
}

// Ends in one of three ways: a session, none (nothing stored, or the service answered that the
// sign-in no longer holds), or a failure. "None" means the user has to sign in; a failure leaves
// the stored tokens alone.
QFuture<std::optional<Session>> AuthRepositoryImpl::restoreSession() {
    Completer<std::optional<Session>> done;
    whenDone(m_tokens->readRefreshToken(), m_api.get(), [this, done](QFuture<std::optional<QString>>& stored) mutable {
        done.guard([&] {
            const std::optional<QString> refreshToken = takeResult(stored);
            // Without a refresh token there is nothing to restore, so no request is made.
            if (!refreshToken) {
                done.finish(std::optional<Session>());
                return;
            }
            whenDone(m_api->call(HttpRequest::get(QStringLiteral("/auth/me"))), m_api.get(),
                     [this, done, refreshToken](QFuture<HttpResponse>& answered) mutable {
                         HttpResponse response;
                         // The call's own failure is sorted here, apart from the parsing further
                         // down. An answer that arrives but has the wrong shape fails the restore
                         // and does not fall back to the stored profile.
                         try {
                             response = takeResult(answered);
                         } catch (...) {
                             const std::exception_ptr error = std::current_exception();
                             if (isUnauthorized(error)) {
                                 // The tokens were refused, so they are cleared before "none" is
                                 // delivered; otherwise the next start would try them again.
                                 whenDone(m_tokens->clear(), m_api.get(), [done](QFuture<void>&) mutable {
                                     done.finish(std::optional<Session>());
                                 });
                             } else if (isTransientFailure(error)) {
                                 // A passing failure must not sign the user out: the stored
                                 // profile stands in. The failure goes along, to be reported if
                                 // there is no such profile.
                                 whenDone(lastKnownSession(refreshToken, error), m_api.get(),
                                          [done](QFuture<std::optional<Session>>& last) mutable {
                                              done.guard([&] { done.finish(takeResult(last)); });
                                          });
                             } else {
                                 // Neither refused nor passing: reported as it is, with the tokens
                                 // kept.
                                 done.fail(error);
                             }
                             return;
                         }
                         done.guard([&] {
                             const MeDto me = MeDto::fromJson(unwrapEnvelope(response.body));
                             const QString profile = profileOf(me.user, me.shop);
                             // Renews the stored copy on each successful restore, so a later
                             // offline start shows the latest user and shop this device was given.
                             whenDone(m_tokens->saveProfile(profile), m_api.get(),
                                      [this, done, me, refreshToken](QFuture<void>&) mutable {
                                          whenDone(m_tokens->readAccessToken(), m_api.get(),
                                                   [done, me, refreshToken](QFuture<std::optional<QString>>& access) mutable {
                                                       done.guard([&] {
                                                           // A missing access token becomes an empty string in
                                                           // the session. Dereferencing the refresh token is
                                                           // sound, as this branch is reached only when there
                                                           // was one.
                                                           done.finish(std::optional<Session>(Session{
                                                               me.user.toUser(), me.shop.toShop(),
                                                               takeResult(access).value_or(QString()), *refreshToken}));
                                                       });
                                                   });
                                      });
                         });
                     });
        });
    });
    return done.future();
}

// Builds a session from the store alone, without a request. `whyOffline` is the failure that led
// here and must not be null, since it is what the caller gets when no profile can be read.
QFuture<std::optional<Session>> AuthRepositoryImpl::lastKnownSession(const std::optional<QString>& refreshToken,
                                                                     std::exception_ptr whyOffline) {
    Completer<std::optional<Session>> done;
    whenDone(m_tokens->readProfile(), m_api.get(),
             [this, done, refreshToken, whyOffline](QFuture<std::optional<QString>>& stored) mutable {
                 done.guard([&] {
                     const std::optional<QString> profile = takeResult(stored);
                     std::optional<MeDto> me;
                     if (profile) {
                         try {
                             me = MeDto::fromJson(nlohmann::json::parse(profile->toStdString()));
                         } catch (...) {
                             me.reset();  // unreadable: as if none were kept
                         }
                     }
                     if (!me) {
                         // Fails with the original reason and does not finish with "none", which
                         // would look like being signed out when only the connection is missing.
                         done.fail(whyOffline);
                         return;
                     }
                     whenDone(m_tokens->readAccessToken(), m_api.get(),
                              [done, me, refreshToken](QFuture<std::optional<QString>>& access) mutable {
                                  done.guard([&] {
                                      done.finish(std::optional<Session>(Session{me->user.toUser(), me->shop.toShop(),
                                                                                 takeResult(access).value_or(QString()),
                                                                                 refreshToken.value_or(QString())}));
                                  });
                              });
                 });
             });
    return done.future();
}

// Clears this device's tokens on each path, whatever the service says. The refresh token is read
// first because the service needs it to end the session and the clear removes it.
QFuture<void> AuthRepositoryImpl::logout() {
    Completer<void> done;
    whenDone(m_tokens->readRefreshToken(), m_api.get(), [this, done](QFuture<std::optional<QString>>& stored) mutable {
        // Ends the logout: the result is delivered only after the clear has ended, with `error` if
        // one is given. A null `error` means success.
        auto clearThen = [this, done](std::exception_ptr error) mutable {
            whenDone(m_tokens->clear(), m_api.get(), [done, error](QFuture<void>&) mutable {
                if (error) done.fail(error);
                else done.finish();
            });
        };
        std::optional<QString> refreshToken;
        try {
            refreshToken = takeResult(stored);
        } catch (...) {
            // The token could not be read, so the service is not told. The store is still cleared,
            // and the read's failure is reported afterwards.
            clearThen(std::current_exception());
            return;
        }
        if (!refreshToken) {
            // Nothing stored means no session to end at the service, which counts as a successful
            // logout.
            clearThen(nullptr);
            return;
        }
        nlohmann::ordered_json body;
        body["refresh_token"] = text(*refreshToken);
        // The refresh token in the body names the session, so the request needs no access token
        // and works even when that one has expired.
        whenDone(m_api->send(HttpRequest::post(QStringLiteral("/auth/logout"), body, {.skipAuth = true})), m_api.get(),
                 [clearThen](QFuture<HttpResponse>& answered) mutable {
                     try {
                         takeResult(answered);
                     } catch (const HttpFailure&) {
                         // Offline or refused: the tokens go from this device all the same.
                     } catch (...) {
                         // Anything but an HTTP failure is reported, though still after the clear.
                         clearThen(std::current_exception());
                         return;
                     }
                     clearThen(nullptr);
                 });
    });
    return done.future();
}

namespace {

QDateTime purgeDateOf(const nlohmann::json& holder) {
    // A holder that is not an object counts as one without the date. confirmDeletedAlready passes
    // null when the service gave no details, and that ends in the "missing" error here.
    const auto purge = holder.is_object() ? holder.find("purge_after") : holder.end();
    if (purge == holder.end() || !purge->is_string()) throw AccountRecordError("missing \"purge_after\"");
    const QDateTime at = QDateTime::fromString(QString::fromStdString(purge->get<std::string>()), Qt::ISODateWithMs);
    if (!at.isValid()) throw AccountRecordError("\"purge_after\" is not a date-time");
    return at;
}

// Narrower than isUnauthorized: the code must match too, so a 401 for another reason is reported
// directly and starts no second question.
bool refusedAsInvalidCredentials(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnauthorizedException& e) {
        return e.code() == QStringLiteral("INVALID_CREDENTIALS");
    } catch (...) {
        return false;
    }
}

}  // namespace

// The phone and password prove the request, so it carries no token. Gives the date after which the
// service purges the account, whether this request deleted it or an earlier one had.
QFuture<QDateTime> AuthRepositoryImpl::deleteAccount(const AccountDeletion& request) {
    nlohmann::ordered_json body;
    body["phone"] = text(request.phone);
    body["password"] = text(request.password);
    Completer<QDateTime> done;
    whenDone(m_api->call(HttpRequest::post(QStringLiteral("/auth/delete-account"), body, {.skipAuth = true})),
             m_api.get(), [this, done](QFuture<HttpResponse>& answered) mutable {
                 nlohmann::json payload;
                 try {
                     // Only the call and its envelope are inside the try: a good answer with a bad
                     // date must fail in finishDeletion, not be taken for a refusal.
                     payload = unwrapEnvelope(takeResult(answered).body);
                 } catch (...) {
                     const std::exception_ptr refused = std::current_exception();
                     if (!refusedAsInvalidCredentials(refused)) return done.fail(refused);
                     // A deletion the service completed whose answer was lost
                     // leaves no account for the password to open: the
                     // retry is refused. This device's own token asks
                     // whether that is why, and the service then names the
                     // purge date as the deletion's answer would have.
                     return confirmDeletedAlready(done, refused);
                 }
                 finishDeletion(done, payload);
             });
    return done.future();
}

// Both ways to a confirmed deletion end here. The tokens are cleared before the date is read,
// because the account is gone either way: a missing or invalid date fails the result but leaves
// the device signed out. `holder` is copied into the callback, so the caller's JSON may go first.
void AuthRepositoryImpl::finishDeletion(Completer<QDateTime> done, const nlohmann::json& holder) {
    whenDone(m_tokens->clear(), m_api.get(), [done, holder](QFuture<void>&) mutable {
        done.guard([&] { done.finish(purgeDateOf(holder)); });
    });
}

void AuthRepositoryImpl::confirmDeletedAlready(Completer<QDateTime> done, std::exception_ptr refused) {
    // Marked as a retry: a 401 comes back as it is, with no token renewal
    // (which would end the session before the answer is read).
    whenDone(m_api->send(HttpRequest::get(QStringLiteral("/auth/me"), {}, {.retried = true})), m_api.get(),
             [this, done, refused](QFuture<HttpResponse>& asked) mutable {
                 try {
                     // The future has already finished, so this does not block; it is called to
                     // rethrow the stored failure. If nothing is thrown the account still exists,
                     // and the refusal at the end stands.
                     asked.waitForFinished();
                 } catch (const HttpFailure& failure) {
                     const std::optional<HttpResponse>& answer = failure.response();
                     const nlohmann::json* error = nullptr;
                     // Only a 401 with an "error" object can name a deletion. In each other case
                     // `error` stays null, and the test below stops before it touches the iterator
                     // `code`.
                     if (answer && answer->status == 401 && answer->body.is_object()) {
                         const auto found = answer->body.find("error");
                         if (found != answer->body.end() && found->is_object()) error = &*found;
                     }
                     const auto code = error ? error->find("code") : nlohmann::json::const_iterator();
                     // Either code confirms it: the account itself or its whole shop was deleted.
                     if (error && code != error->end() && code->is_string() &&
                         (*code == "ACCOUNT_DELETED" || *code == "SHOP_DELETED")) {
                         const auto details = error->find("details");
                         // Returning here keeps the failure below from being reached, so `done` is
                         // not ended twice. Without "details" a null is passed on: the tokens are
                         // cleared and the result fails for want of a date.
                         return finishDeletion(done, details == error->end() ? nlohmann::json() : *details);
                     }
                 } catch (...) {
                 }
                 // The caller gets the first refusal, wrong credentials, and not whatever went
                 // wrong with this second question, which it never asked. The tokens stay.
                 done.fail(refused);
             });
}

}  // namespace borvik
