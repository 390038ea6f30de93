#pragma once

// Secrets of the shop service: Argon2id password hashes, random tokens kept
// only as hashes, one-time codes, and the slow-down of repeated failed
// sign-ins.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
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

// Entries per key, kept in the order they were last touched, so the stalest
// is always first: forgetting stale keys costs a look at the front, not a
// walk over every key, and at `maxKeys` the least recently touched goes.
template <typename Entry>
class RecentKeys {
public:
    explicit RecentKeys(std::size_t maxKeys) : m_maxKeys(maxKeys) {}

    Entry* find(const std::string& key) {
        const auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &it->second->second;
    }
    // The key's entry (a new one when missing), now the most recently touched.
    std::pair<Entry*, bool> touch(const std::string& key, const Entry& fresh) {
        if (const auto it = m_index.find(key); it != m_index.end()) {
            m_order.splice(m_order.end(), m_order, it->second);
            return {&it->second->second, false};
        }
        while (m_index.size() >= m_maxKeys && !m_order.empty()) dropOldest();
        m_order.emplace_back(key, fresh);
        m_index.emplace(key, std::prev(m_order.end()));
        return {&m_order.back().second, true};
    }
    void erase(const std::string& key) {
        if (const auto it = m_index.find(key); it != m_index.end()) {
            m_order.erase(it->second);
            m_index.erase(it);
        }
    }
    // Drops keys from the stalest on while `stale` says so of the oldest.
    template <typename Stale>
    void forgetStale(Stale stale) {
        while (!m_order.empty() && stale(m_order.front().second)) dropOldest();
    }
    std::size_t size() const { return m_index.size(); }

private:
    void dropOldest() {
        m_index.erase(m_order.front().first);
        m_order.pop_front();
    }

    const std::size_t m_maxKeys;
    std::list<std::pair<std::string, Entry>> m_order;
    std::unordered_map<std::string, typename std::list<std::pair<std::string, Entry>>::iterator> m_index;
};

// Counts failed sign-ins per key (a phone, an address). After `freeFailures`
// failures in a row the key waits before the next try: 30 s, doubling with
// every further failure, at most 15 minutes. A success forgets the key; a
// key without failures for an hour starts again from nothing. At most
// `maxKeys` keys are kept; past that the one that failed least recently goes.
class LoginThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::size_t kMaxKeys = 100'000;

    explicit LoginThrottle(int freeFailures = kFreeFailures, std::size_t maxKeys = kMaxKeys)
        : m_freeFailures(freeFailures), m_entries(maxKeys) {}

    // Seconds left to wait, 0 when a try is allowed now.
    int retryAfter(const std::string& key, std::int64_t nowMillis);
    // Whether the key failed within the last hour.
    bool hasFailed(const std::string& key, std::int64_t nowMillis);
    void failed(const std::string& key, std::int64_t nowMillis);
    void succeeded(const std::string& key);
    // Keys held now.
    std::size_t size();

private:
    struct Entry {
        int failures = 0;
        std::int64_t blockedUntil = 0;
        std::int64_t lastFailure = 0;
    };
    const int m_freeFailures;
    std::mutex m_lock;
    RecentKeys<Entry> m_entries;
};

struct RateLimit {
    int burst = 1;
    std::int64_t refillMs = 1000;
};

// A bucket of `burst` turns per key, refilled one turn every `refillMs`. At
// most `maxKeys` buckets are kept; a full bucket is the same as none.
class RateLimiter {
public:
    explicit RateLimiter(RateLimit limit, std::size_t maxKeys = LoginThrottle::kMaxKeys)
        : m_limit(limit), m_buckets(maxKeys) {}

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
    RecentKeys<Bucket> m_buckets;
};

}  // namespace borvik::service
