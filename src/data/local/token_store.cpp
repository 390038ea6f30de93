/*
 * Three private steps, read, write and remove, run one storage call each and turn its failure into
 * a debug line plus an ordinary finished future. The public methods chain these steps, so a later
 * step still runs after an earlier one failed. The access token is answered from memory once
 * known, while the refresh token and the profile go to storage each time. The cache and the clear
 * counter change before the first storage call of a save or clear.
 */
#include "data/local/token_store.h"

#include "core/utils/async_step.h"
#include "platform/secure_storage.h"

#include <QDebug>

namespace borvik {

namespace {

// Runs on whatever thread finishes the storage call; a debug line names the
// key and the storage's error, never a value.
void debugFailure(const char* operation, const QString& key, const std::exception_ptr& error) {
    QString what = QStringLiteral("unknown error");
    try {
        // Rethrowing is how the text gets out of an exception_ptr; the pointer must not be null,
        // so callers pass a made or currently caught exception.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // One arg call fills all three markers in a single pass, so a "%1" inside the key or the error
    // text stays as it is.
    qDebug().noquote() << QStringLiteral("TokenStore.%1(%2) failed: %3").arg(QLatin1String(operation), key, what);
}

}  // namespace

TokenStore::TokenStore(SecureStorage* storage) : m_storage(storage) {}

QFuture<std::optional<QString>> TokenStore::read(const QString& key) {
    // The QPointer turns null when the storage object is destroyed, so this covers a store that
    // outlives its storage as well as one built without any.
    if (!m_storage) {
        debugFailure("read", key, std::make_exception_ptr(std::runtime_error("no secure storage")));
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
    try {
        // A failure that arrives later ends in this handler, one thrown while starting the call in
        // the catch below. The key is captured by value because the handler can run after this
        // method has returned.
        return onFailedOn(m_storage->read(key), nullptr, [key](const std::exception& e) {
            debugFailure("read", key, std::make_exception_ptr(std::runtime_error(e.what())));
            return std::optional<QString>();
        });
    } catch (const std::exception&) {
        debugFailure("read", key, std::current_exception());
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }
}

QFuture<void> TokenStore::write(const QString& key, const QString& value) {
    if (!m_storage) {
        debugFailure("write", key, std::make_exception_ptr(std::runtime_error("no secure storage")));
        return QtFuture::makeReadyFuture();
    }
    try {
        return onFailedOn(m_storage->write(key, value), nullptr, [key](const std::exception& e) {
            debugFailure("write", key, std::make_exception_ptr(std::runtime_error(e.what())));
        });
    } catch (const std::exception&) {
        debugFailure("write", key, std::current_exception());
        return QtFuture::makeReadyFuture();
    }
}

QFuture<void> TokenStore::remove(const QString& key) {
    if (!m_storage) {
        debugFailure("delete", key, std::make_exception_ptr(std::runtime_error("no secure storage")));
        return QtFuture::makeReadyFuture();
    }
    try {
        return onFailedOn(m_storage->remove(key), nullptr, [key](const std::exception& e) {
            debugFailure("delete", key, std::make_exception_ptr(std::runtime_error(e.what())));
        });
    } catch (const std::exception&) {
        debugFailure("delete", key, std::current_exception());
        return QtFuture::makeReadyFuture();
    }
}

QFuture<void> TokenStore::save(const QString& accessToken, const QString& refreshToken) {
    // Cached before the writes, so readAccessToken gives the new token at once, even while storage
    // is still busy or if it fails.
    m_cachedAccess = accessToken;
    Completer<void> done;
    const QString refreshKey = QString::fromLatin1(kRefreshKey);
    // Each write waits for the one before it.
    andThen(write(QString::fromLatin1(kAccessKey), accessToken),
            [this, done, refreshKey, refreshToken](QFuture<void>) mutable {
                andThen(write(refreshKey, refreshToken), [done](QFuture<void>) mutable { done.finish(); });
            });
    return done.future();
}

QFuture<std::optional<QString>> TokenStore::readAccessToken() {
    if (m_cachedAccess) return QtFuture::makeReadyFuture(m_cachedAccess);
    Completer<std::optional<QString>> done;
    andThen(read(QString::fromLatin1(kAccessKey)), [this, done](QFuture<std::optional<QString>> f) mutable {
        std::optional<QString> token = f.result();
        // A save that ran meanwhile wins over the older stored value.
        if (!m_cachedAccess && token) m_cachedAccess = token;
        // With "A" in storage and a save of "B" during the read, the answer is "B"; with neither,
        // it is none.
        done.finish(m_cachedAccess ? m_cachedAccess : token);
    });
    return done.future();
}

QFuture<std::optional<QString>> TokenStore::readRefreshToken() {
    return read(QString::fromLatin1(kRefreshKey));
}

QFuture<void> TokenStore::clear() {
    m_cachedAccess.reset();
    // The count only grows, so work compares the value it started with to the current one.
    ++m_clears;
    Completer<void> done;
    andThen(remove(QString::fromLatin1(kAccessKey)), [this, done](QFuture<void>) mutable {
        andThen(remove(QString::fromLatin1(kRefreshKey)), [this, done](QFuture<void>) mutable {
            andThen(remove(QString::fromLatin1(kProfileKey)), [done](QFuture<void>) mutable { done.finish(); });
        });
    });
    return done.future();
}

QFuture<void> TokenStore::saveProfile(const QString& profileJson) {
    return write(QString::fromLatin1(kProfileKey), profileJson);
}

QFuture<std::optional<QString>> TokenStore::readProfile() {
    return read(QString::fromLatin1(kProfileKey));
}

}  // namespace borvik
