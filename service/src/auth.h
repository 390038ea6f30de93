#pragma once

// Secrets of the shop service: Argon2id password hashes, random tokens kept
// only as hashes, one-time codes, and the slow-down of repeated failed
// sign-ins.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace borvik::service {

// Calls sodium_init once; throws when libsodium cannot start.
void initCrypto();

// Argon2id (libsodium's crypto_pwhash_str), 2 passes over 19 MiB.
std::string hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);

// 32 random bytes as URL-safe base64 without padding.
std::string newToken();
// BLAKE2b-256 of a token or code, as hex: what the store keeps.
std::string secretHash(const std::string& secret);
// A random code of `digits` decimal digits.
std::string newDigits(int digits);
// A random code of upper-case letters and digits without look-alikes.
std::string newLinkCode(int length);

std::int64_t nowMs();

// Counts failed sign-ins per key (a phone, an address). After `freeFailures`
// failures in a row the key waits before the next try: 30 s, doubling with
// every further failure, at most 15 minutes. A success forgets the key; a
// key without failures for an hour starts again from nothing.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;

    explicit LoginThrottle(int freeFailures = kFreeFailures) : m_freeFailures(freeFailures) {}

    // Seconds left to wait, 0 when a try is allowed now.
    int retryAfter(const std::string& key, std::int64_t nowMillis);
    // Whether the key failed within the last hour.
    bool hasFailed(const std::string& key, std::int64_t nowMillis);
    void failed(const std::string& key, std::int64_t nowMillis);
    void succeeded(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        std::int64_t blockedUntil = 0;
        std::int64_t lastFailure = 0;
    };
    const int m_freeFailures;
    std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
};

struct RateLimit {
    int burst = 1;
    std::int64_t refillMs = 1000;
};

// A bucket of `burst` turns per key, refilled one turn every `refillMs`.
class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit) : m_limit(limit) {}

    // Takes a turn: 0 when there was one, else the seconds until the next.
    int take(const std::string& key, std::int64_t nowMillis);
    // Seconds until a turn is free, 0 when one is; takes nothing.
    int wait(const std::string& key, std::int64_t nowMillis);

private:
    struct Bucket {
        double turns = 0;
        std::int64_t at = 0;
    };
    Bucket& refilled(const std::string& key, std::int64_t nowMillis);
    int secondsToNext(const Bucket& bucket) const;

    const RateLimit m_limit;
    std::mutex m_lock;
    std::map<std::string, Bucket> m_buckets;
};

}  // namespace borvik::service
