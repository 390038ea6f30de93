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

// Counts failed sign-ins per key (a phone). After kFreeFailures failures in a
// row the key waits before the next try: 30 s, doubling with every further
// failure, at most 15 minutes. A success forgets the key.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;

    // Seconds left to wait, 0 when a try is allowed now.
    int retryAfter(const std::string& key, std::int64_t nowMillis);
    void failed(const std::string& key, std::int64_t nowMillis);
    void succeeded(const std::string& key);

private:
    struct Entry {
        int failures = 0;
        std::int64_t blockedUntil = 0;
        std::int64_t lastFailure = 0;
    };
    std::mutex m_lock;
    std::map<std::string, Entry> m_entries;
};

}  // namespace borvik::service
