#include "auth.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace borvik::service {

namespace {

constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;
// A key whose last failure is this old starts again from nothing.
constexpr std::int64_t kForgetAfterMs = 60LL * 60 * 1000;

}  // namespace

void initCrypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

std::string hashPassword(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

bool verifyPassword(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string newToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char out[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(out, sizeof out, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

std::string secretHash(const std::string& secret) {
    unsigned char digest[32];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(secret.data()), secret.size(),
                       nullptr, 0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::string newDigits(int digits) {
    std::string out;
    for (int i = 0; i < digits; ++i) out += char('0' + randombytes_uniform(10));
    return out;
}

std::string newLinkCode(int length) {
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string out;
    for (int i = 0; i < length; ++i) out += alphabet[randombytes_uniform(sizeof alphabet - 1)];
    return out;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LoginThrottle::Standing LoginThrottle::standing(const std::string& key, std::int64_t now) {
    const auto entry = m_store.limitEntry(m_name, key, now);
    if (!entry) return {};
    return Standing{entry->waitUntil > now ? int((entry->waitUntil - now + 999) / 1000) : 0, true};
}

void LoginThrottle::failed(const std::string& key, std::int64_t now) {
    // An entry without failures for an hour comes forgotten: counting starts again.
    m_store.changeLimit(m_name, key, now, [&](std::optional<LimitEntry>& entry) {
        LimitEntry e = entry.value_or(LimitEntry{});
        e.amount += 1;
        e.setAt = now;
        if (e.amount >= m_freeFailures) {
            const int steps = std::min(int(e.amount) - m_freeFailures, 5);
            e.waitUntil = now + std::min<std::int64_t>(30'000LL << steps, 15LL * 60 * 1000);
        }
        e.forgetAt = now + kForgetAfterMs;
        entry = e;
        return true;
    });
}

void LoginThrottle::succeeded(const std::string& key, std::int64_t now) {
    // Most sign-ins come without failures before them: those need no write.
    if (!m_store.limitEntry(m_name, key, now)) return;
    m_store.changeLimit(m_name, key, now, [](std::optional<LimitEntry>& entry) {
        entry.reset();
        return true;
    });
}

double RateLimiter::turnsAt(const std::optional<LimitEntry>& entry, std::int64_t now) const {
    if (!entry) return m_limit.burst;
    const double refilled = double(std::max<std::int64_t>(0, now - entry->setAt)) / double(m_limit.refillMs);
    return std::min(double(m_limit.burst), entry->amount + refilled);
}

int RateLimiter::secondsToNext(double turns) const {
    const double missingMs = (1.0 - turns) * double(m_limit.refillMs);
    return std::max(1, int((missingMs + 999) / 1000));
}

int RateLimiter::take(const std::string& key, std::int64_t now) {
    // A key without a turn is refused on a read alone: turns only come back
    // with time, and other processes only take them, so a read never shows
    // fewer turns than the key has. A flood of refused calls costs no write.
    if (const double turns = turnsAt(m_store.limitEntry(m_name, key, now), now); turns < 1.0) {
        return secondsToNext(turns);
    }
    int wait = 0;
    m_store.changeLimit(m_name, key, now, [&](std::optional<LimitEntry>& entry) {
        const double turns = turnsAt(entry, now);
        if (turns < 1.0) {
            wait = secondsToNext(turns);
            return false;
        }
        const double left = turns - 1.0;
        // Full again, and so the same as none, once the missing turns have come back.
        const auto fullAt = now + std::int64_t((double(m_limit.burst) - left) * double(m_limit.refillMs) + 0.5);
        entry = LimitEntry{left, now, 0, fullAt};
        return true;
    });
    return wait;
}

}  // namespace borvik::service
