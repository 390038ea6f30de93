#include "features/auth/session_providers.h"

#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "data/backup/shop_rows.h"
#include "data/sync/sync_queue_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "core/utils/async_step.h"
#include "data/repositories/auth_repository_impl.h"
#include "features/root/root_providers.h"
#include "network/qt_http_transport.h"
#include "platform/plugin_registry.h"
#include "platform/secure_storage.h"

#include <QPointer>

#include <stdexcept>

namespace borvik {

AuthController::AuthController(std::shared_ptr<AuthRepository> repository,
                               std::function<QFuture<void>(const QString& shopId)> forgetShop)
    : m_repository(std::move(repository)), m_forgetShop(std::move(forgetShop)) {}

std::optional<Session> AuthController::currentSession() const {
    return state().value().value_or(std::nullopt);
}

void AuthController::setNotice(std::optional<SessionEndNotice> notice) {
    m_notice = std::move(notice);
    Q_EMIT sessionEndNoticeChanged();
}

void AuthController::expire(const std::optional<QString>& reason) {
    const std::optional<Session> session = currentSession();
    const quint64 generation = ++m_generation;
    const bool removed = reason == QStringLiteral("USER_INACTIVE");
    const bool shopGone = reason == QStringLiteral("SHOP_DELETED");
    std::optional<SessionEndNotice::Reason> told;
    if (reason == QStringLiteral("PASSWORD_CHANGED")) told = SessionEndNotice::Reason::passwordChanged;
    if (reason == QStringLiteral("ACCOUNT_DELETED")) told = SessionEndNotice::Reason::accountDeleted;
    if (reason == QStringLiteral("REFRESH_TOKEN_REUSED")) told = SessionEndNotice::Reason::signInReused;
    if (session && told) {
        // Nothing to remove or count: the page says why, and the user signs in again.
        setNotice(SessionEndNotice{*told, std::nullopt, true});
        setValue(std::nullopt);
        return;
    }
    if (!session || (!removed && !shopGone)) {
        // A repeat of an end already handled, or a session that simply ran out.
        setValue(std::nullopt);
        return;
    }
    setNotice(SessionEndNotice{shopGone ? SessionEndNotice::Reason::shopDeleted : SessionEndNotice::Reason::accessRemoved,
                               std::nullopt, shopGone});
    setValue(std::nullopt);
    if (shopGone) {
        // The owner deleted the shop: its data leaves every device, this one
        // too; other shops' rows in this file are not its to take. The
        // tokens are already gone, so no sync writes after the removal.
        QFuture<void> wiping;
        try {
            wiping = m_forgetShop(session->shop.id);
        } catch (...) {
            wiping = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        whenDone(wiping, this, [](QFuture<void>& wiped) {
            try {
                wiped.waitForFinished();
            } catch (...) {
                reportUncaughtAt(std::current_exception(), QStringLiteral("deleted shop's local data"));
            }
        });
        return;
    }
    // Removed: what this seller recorded since stays here, unsent; say how much.
    QFuture<qint64> counting;
    try {
        if (!m_countUnsent) throw std::logic_error("no outbox to count");
        counting = m_countUnsent(session->shop.id, session->user.role == UserRole::owner);
    } catch (...) {
        counting = QtFuture::makeExceptionalFuture<qint64>(std::current_exception());
    }
    whenDone(counting, this, [this, generation](QFuture<qint64>& counted) {
        if (generation != m_generation || !m_notice) return;  // signed in again meanwhile
        SessionEndNotice notice = *m_notice;
        notice.counted = true;
        try {
            notice.unsent = counted.result();
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("unsent changes of a removed seller"));
        }
        setNotice(notice);
    });
}

void AuthController::signIn(QFuture<Session> pending) {
    if (m_notice) setNotice(std::nullopt);
    const quint64 generation = ++m_generation;
    setState(SessionState::loading(state().value()));
    thenOn(pending, this, [this, generation](QFuture<Session> done) {
        if (generation != m_generation) return;  // a later sign-in or sign-out won
        try {
            setValue(takeResult(done));
        } catch (const UnauthorizedException& e) {
            const nlohmann::json& details = e.details();
            const bool named = details.is_object() && details.contains("shop_id") && details["shop_id"].is_string() &&
                               !details["shop_id"].get<std::string>().empty();
            if (e.code() != QStringLiteral("SHOP_DELETED") || !named) {
                setState(SessionState::failure(std::current_exception(), state().value()));
                return;
            }
            // Told only to the right password: this device signed out before
            // it learnt of the deletion and still holds the shop's rows and
            // unsent changes, which the deletion took from every device.
            forgetDeletedShop(QString::fromStdString(details["shop_id"].get<std::string>()), std::current_exception(),
                              std::make_exception_ptr(DeletedShopRemovedHere(e.code(), details)), generation);
        } catch (...) {
            setState(SessionState::failure(std::current_exception(), state().value()));
        }
    });
}

void AuthController::forgetDeletedShop(const QString& shopId, std::exception_ptr told, std::exception_ptr removed,
                                       quint64 generation) {
    QFuture<void> forgetting;
    try {
        forgetting = m_forgetShop(shopId);
    } catch (...) {
        forgetting = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    whenDone(forgetting, this, [this, generation, told, removed](QFuture<void>& forgotten) {
        bool done = true;
        try {
            forgotten.waitForFinished();
        } catch (...) {
            done = false;
            reportUncaughtAt(std::current_exception(), QStringLiteral("deleted shop's local data"));
        }
        if (generation != m_generation) return;
        // A removal that failed is not claimed: the page says only that the shop is gone.
        setState(SessionState::failure(done ? removed : told, state().value()));
    });
}

void AuthController::login(const QString& phone, const QString& password) {
    try {
        signIn(m_repository->login(phone, password));
    } catch (...) {
        setState(SessionState::failure(std::current_exception(), state().value()));
    }
}

void AuthController::registerShop(const QString& shopName, const QString& fullName, const QString& phone,
                                  const QString& password) {
    try {
        signIn(m_repository->registerShop(shopName, fullName, phone, password));
    } catch (...) {
        setState(SessionState::failure(std::current_exception(), state().value()));
    }
}

QFuture<void> AuthController::loginWithEmail(const QString& email, const QString& code) {
    Completer<void> done;
    done.guard([&] {
        thenOn(m_repository->loginWithEmailCode(email, code), this, [this, done](QFuture<Session> signedIn) mutable {
            done.guard([&] {
                Session session = takeResult(signedIn);
                ++m_generation;
                if (m_notice) setNotice(std::nullopt);
                setValue(std::move(session));
                done.finish();
            });
        });
    });
    return done.future();
}

QFuture<void> AuthController::attachEmail(const QString& email, const QString& code) {
    Completer<void> done;
    done.guard([&] {
        thenOn(m_repository->attachEmail(email, code), this, [this, done](QFuture<QString> attached) mutable {
            done.guard([&] {
                const QString address = takeResult(attached);
                if (std::optional<Session> session = currentSession()) {
                    session->user = session->user.withEmail(address);
                    setValue(std::move(session));
                }
                done.finish();
            });
        });
    });
    return done.future();
}

void AuthController::replaceShop(const Shop& shop) {
    std::optional<Session> session = currentSession();
    if (!session) return;
    session->shop = shop;
    setValue(std::move(session));
}

QFuture<void> AuthController::logout() {
    ++m_generation;
    setValue(std::nullopt);
    try {
        return m_repository->logout();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}

// A seller's deletion takes the seller's account only, not the shop: on a
// computer shared with the owner, unsent changes here may be the owner's,
// and they stay with the shop's rows until the owner sends them. With
// nothing unsent, every row is the service's and leaves.
QFuture<void> AuthController::forgetShopUnlessUnsent(const QString& shopId) {
    if (!m_countUnsent) throw std::logic_error("no outbox to count");
    Completer<void> done;
    // Every unsent change counts here, the owner's included.
    whenDone(m_countUnsent(shopId, true), this, [this, done, shopId](QFuture<qint64>& counted) mutable {
        done.guard([&] {
            if (counted.result() > 0) {
                done.finish();
                return;
            }
            whenDone(m_forgetShop(shopId), this, [done](QFuture<void>& wiped) mutable {
                done.guard([&] {
                    wiped.waitForFinished();
                    done.finish();
                });
            });
        });
    });
    return done.future();
}

QFuture<QDateTime> AuthController::deleteAccount(const QString& password) {
    Completer<QDateTime> done;
    const std::optional<Session> session = currentSession();
    if (!session) {
        done.fail(std::make_exception_ptr(std::logic_error("not signed in")));
        return done.future();
    }
    done.guard([&] {
        thenOn(
            m_repository->deleteAccount(
                {AccountDeletion::Phone{session->user.phone}, AccountDeletion::Password{password}}),
            this,
            [this, done, shopId = session->shop.id,
             seller = session->user.role == UserRole::seller](QFuture<QDateTime> deleted) mutable {
                // Only an account the service has deleted loses its local
                // data: a refusal or a lost answer leaves the ledger as it was.
                done.guard([&] {
                    const QDateTime purgeAfter = takeResult(deleted);
                    // This shop's rows only: another account's shop in this
                    // file, with its unsent changes, is not this deletion's.
                    QFuture<void> wiping;
                    try {
                        wiping = seller ? forgetShopUnlessUnsent(shopId) : m_forgetShop(shopId);
                    } catch (...) {
                        wiping = QtFuture::makeExceptionalFuture<void>(std::current_exception());
                    }
                    thenOn(wiping, this, [this, done, purgeAfter](QFuture<void> wiped) mutable {
                        // The account is gone whatever the wipe did: the
                        // session ends either way, and a failed wipe is told.
                        ++m_generation;
                        setValue(std::nullopt);
                        try {
                            wiped.waitForFinished();
                        } catch (...) {
                            done.fail(std::make_exception_ptr(LocalWipeFailed(purgeAfter)));
                            return;
                        }
                        done.finish(purgeAfter);
                    });
                });
            });
    });
    return done.future();
}

const Provider<TokenStore> tokenStoreProvider("tokenStore", [](Ref& ref) {
    SecureStorage* storage = ref.read(engineContextProvider)->plugins().get<SecureStorage>();
    return std::make_shared<TokenStore>(storage);
});

const Provider<HttpTransport> httpTransportProvider("httpTransport", [](Ref&) -> std::shared_ptr<HttpTransport> {
    return qtHttpTransport();
});

const Provider<ApiClient> apiClientProvider("apiClient", [](Ref& ref) {
    ProviderContainer* container = &ref.container();
    QPointer<ProviderContainer> guarded(container);
    // The client tells why the session ended; it is made after its callback.
    auto client = std::make_shared<QPointer<ApiClient>>();
    auto onExpired = [guarded, client] {
        std::optional<QString> reason;
        if (*client) reason = (*client)->sessionEndCode();
        if (guarded) guarded->read(sessionExpiredProvider)->notify(reason);
    };
    auto made = std::make_shared<ApiClient>(onExpired, ref.read(tokenStoreProvider), ref.read(httpTransportProvider));
    *client = made.get();
    return made;
});

const Provider<AuthRepository> authRepositoryProvider("authRepository", [](Ref& ref) -> std::shared_ptr<AuthRepository> {
    return std::make_shared<AuthRepositoryImpl>(ref.read(apiClientProvider), ref.read(tokenStoreProvider));
});

const Provider<AsyncController<std::optional<Session>>> authControllerProvider("authController", [](Ref& ref) {
    std::shared_ptr<AuthRepository> repository = ref.read(authRepositoryProvider);
    ProviderContainer* container = &ref.container();
    auto controller = std::make_shared<AuthController>(repository, [container](const QString& shopId) {
        return container->read(databaseProvider)->transaction([shopId](Connection& c) { backup::forgetShop(c, shopId); });
    });
    AuthController* raw = controller.get();
    raw->setUnsentCounter([container](const QString& shopId, bool ownerRows) {
        std::shared_ptr<AppDatabase> database = container->read(databaseProvider);
        const SyncQueueDao outbox(*database);
        return database->read(
            [outbox, shopId, ownerRows, database](Connection& c) { return outbox.pendingCount(c, shopId, ownerRows); });
    });
    // The listener goes with this controller: a retried build makes a new one.
    container->listen(sessionExpiredProvider, raw,
                      [raw, container] { raw->expire(container->read(sessionExpiredProvider)->reason()); });
    ref.read(sessionExpiredProvider);

    // The restore starts after the database's first statement: the onboarding
    // flag's read is queued before it, so the router knows the flag by the
    // time it learns there is no session.
    Completer<std::optional<Session>> restored;
    try {
        thenOn(ref.read(databaseProvider)->customSelect(QStringLiteral("SELECT 1")), raw,
               [repository, restored, raw](QFuture<QueryResult>) mutable {
                   restored.guard([&] {
                       thenOn(repository->restoreSession(), raw,
                              [restored](QFuture<std::optional<Session>> done) mutable {
                                  restored.guard([&] { restored.finish(takeResult(done)); });
                              });
                   });
               });
    } catch (...) {
        restored.fail(std::current_exception());
    }
    controller->load(ref, restored.future());
    return std::static_pointer_cast<AsyncController<std::optional<Session>>>(controller);
});

AuthController* authControllerOf(ProviderContainer& container) {
    return qobject_cast<AuthController*>(container.read(authControllerProvider).get());
}

QFuture<void> signOut(ProviderContainer& container) {
    try {
        if (AuthController* auth = authControllerOf(container)) return auth->logout();
        container.read(authControllerProvider)->setValue(std::nullopt);
        return QtFuture::makeReadyFuture();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
}

const Provider<std::optional<Session>> currentSessionProvider("currentSession", [](Ref& ref) {
    const auto& state = ref.watch(authControllerProvider)->state();
    return std::make_shared<std::optional<Session>>(state.value().value_or(std::nullopt));
});

const Provider<bool> isOwnerProvider("isOwner", [](Ref& ref) {
    const auto session = ref.watch(currentSessionProvider);
    return std::make_shared<bool>(session->has_value() && (*session)->user.role == UserRole::owner);
});

const Provider<bool> canDeleteProvider("canDelete", [](Ref& ref) { return ref.watch(isOwnerProvider); });

AuthGate authGateOf(const SessionState& state) {
    if (!state.hasValue()) {
        return state.isLoading() ? AuthGate::restoring : AuthGate::signedOut;
    }
    const std::optional<Session>& session = *state.value();
    if (!session) {
        return AuthGate::signedOut;
    }
    return session->user.role == UserRole::owner ? AuthGate::owner : AuthGate::seller;
}

}  // namespace borvik

#include "moc_session_providers.cpp"
