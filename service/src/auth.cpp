#include "auth.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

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

bool LoginThrottle::hasFailed(const std::string& key, std::int64_t now) {
    std::lock_guard lock(m_lock);
    const Entry* e = m_entries.find(key);
    return e && e->failures > 0 && now - e->lastFailure <= kForgetAfterMs;
}

int LoginThrottle::retryAfter(const std::string& key, std::int64_t now) {
    std::lock_guard lock(m_lock);
    const Entry* e = m_entries.find(key);
    if (!e || e->blockedUntil <= now) return 0;
    return int((e->blockedUntil - now + 999) / 1000);
}

void LoginThrottle::failed(const std::string& key, std::int64_t now) {
    std::lock_guard lock(m_lock);
    // Keys are in the order of their last failure: the stale ones are at the front.
    m_entries.forgetStale([now](const Entry& e) { return now - e.lastFailure > kForgetAfterMs; });
    Entry& e = *m_entries.touch(key, Entry{}).first;
    if (now - e.lastFailure > kForgetAfterMs) e = Entry{};
    e.failures += 1;
    e.lastFailure = now;
    if (e.failures >= m_freeFailures) {
        const int steps = std::min(e.failures - m_freeFailures, 5);
        const std::int64_t wait = std::min<std::int64_t>(30'000LL << steps, 15LL * 60 * 1000);
        e.blockedUntil = now + wait;
    }
}

void LoginThrottle::succeeded(const std::string& key) {
    std::lock_guard lock(m_lock);
    m_entries.erase(key);
}

std::size_t LoginThrottle::size() {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

RateLimiter::Bucket& RateLimiter::refilled(const std::string& key, std::int64_t now) {
    // The least recently used buckets come first; those refilled to the full
    // burst hold nothing a fresh bucket would not.
    m_buckets.forgetStale([&](const Bucket& b) {
        return b.turns + double(now - b.at) / double(m_limit.refillMs) >= m_limit.burst;
    });
    const auto [bucket, added] = m_buckets.touch(key, Bucket{double(m_limit.burst), now});
    Bucket& b = *bucket;
    if (!added && now > b.at) {
        b.turns = std::min(double(m_limit.burst), b.turns + double(now - b.at) / double(m_limit.refillMs));
        b.at = now;
    }
    return b;
}

int RateLimiter::secondsToNext(const Bucket& b) const {
    const double missingMs = (1.0 - b.turns) * double(m_limit.refillMs);
    return std::max(1, int((missingMs + 999) / 1000));
}

int RateLimiter::take(const std::string& key, std::int64_t now) {
    std::lock_guard lock(m_lock);
    Bucket& b = refilled(key, now);
    if (b.turns < 1.0) return secondsToNext(b);
    b.turns -= 1.0;
    return 0;
}

int RateLimiter::wait(const std::string& key, std::int64_t now) {
    std::lock_guard lock(m_lock);
    const Bucket& b = refilled(key, now);
    return b.turns < 1.0 ? secondsToNext(b) : 0;
}

}  // namespace borvik::service
