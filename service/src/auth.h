#pragma once

// Secrets of the shop service: Argon2id password hashes, random tokens kept
// only as hashes, one-time codes, and the slow-down of repeated failed
// sign-ins.

#include "store.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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

// Counts failed sign-ins per key (a phone, an address) under a name of its
// own in the store, so every service process on the store counts alike.
// After `freeFailures` failures in a row the key waits before the next try:
// 30 s, doubling with every further failure, at most 15 minutes. A success
// forgets the key; a key without failures for an hour starts again from
// nothing.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;

    LoginThrottle(Store& store, std::string name, int freeFailures = kFreeFailures)
        : m_store(store), m_name(std::move(name)), m_freeFailures(freeFailures) {}

    struct Standing {
        int wait = 0;         // seconds left to wait, 0 when a try is allowed now
        bool failed = false;  // failed within the last hour
    };
    Standing standing(const std::string& key, std::int64_t nowMillis);
    void failed(const std::string& key, std::int64_t nowMillis);
    void succeeded(const std::string& key, std::int64_t nowMillis);

private:
    Store& m_store;
    const std::string m_name;
    const int m_freeFailures;
};

struct RateLimit {
    int burst = 1;
    std::int64_t refillMs = 1000;
};

// A bucket of `burst` turns per key, refilled one turn every `refillMs`, kept
// under a name of its own in the store: the turns are shared by every service
// process on it. A full bucket is the same as none.
class RateLimiter {
public:
    RateLimiter(Store& store, std::string name, RateLimit limit)
        : m_store(store), m_name(std::move(name)), m_limit(limit) {}

    // Takes a turn: 0 when there was one, else the seconds until the next.
    int take(const std::string& key, std::int64_t nowMillis);

private:
    double turnsAt(const std::optional<LimitEntry>& entry, std::int64_t nowMillis) const;
    int secondsToNext(double turns) const;

    Store& m_store;
    const std::string m_name;
    const RateLimit m_limit;
};

}  // namespace borvik::service
