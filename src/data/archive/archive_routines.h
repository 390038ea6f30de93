#pragma once

// The ZIP and crypto routines of backups, workbook imports and PIN checks,
// over libzip and libcrypto. Only this folder includes either library's
// headers: the callers hand plain bytes in and get plain bytes back.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <atomic>
#include <memory>

namespace borvik {

// What reading one entry of a ZIP archive came to.
struct ZipEntryRead {
    enum class Outcome { read, absent, tooLarge, failed };
    Outcome outcome = Outcome::failed;
    QByteArray data;  // when read
};

// One entry of an archive, inflated piece by piece as it is read.
class ZipEntryStream {
public:
    virtual ~ZipEntryStream() = default;
    // Up to `room` more bytes into `out`: how many, 0 at the end, or -1 when
    // the entry is damaged.
    virtual qint64 read(char* out, qint64 room) = 0;
};

// An archive opened over bytes that the caller keeps alive as long as it.
class ZipReader {
public:
    virtual ~ZipReader() = default;
    // The entry of exactly that name. Its declared size is not trusted:
    // more than `cap` bytes, declared or inflated, is tooLarge.
    virtual ZipEntryRead entry(const QByteArray& name, qint64 cap) = 0;
    // The entry of exactly that name as a stream, or null when the archive
    // has none (`absent` true) or it cannot be opened (`absent` false). The
    // stream lives no longer than this reader. Its size is what reading it
    // gives, whatever the archive declares.
    virtual std::unique_ptr<ZipEntryStream> stream(const QByteArray& name, bool& absent) = 0;
};

struct ZipEntryData {
    QByteArray name;  // UTF-8
    QByteArray data;
};

// An archive written, or the step that failed and the library's message.
struct ZipWriteResult {
    QByteArray zip;
    QByteArray failedStep;  // empty when the archive was written
    QByteArray detail;
    bool cancelled = false;  // `cancel` was set before the archive was done
};

enum class KeyDigest { sha1, sha256 };

namespace archive {

// The archive over `bytes` (no copy), or null when it is not one.
std::unique_ptr<ZipReader> openZip(const QByteArray& bytes);

// The entries in order, each deflated and encrypted with AES-256 under
// `password` (which holds no zero byte), in the library's own AE-2 form.
// `cancel`, when given, is polled as the entries are compressed: once set,
// the writing stops, and the result is `cancelled` with no archive.
ZipWriteResult writeAesZip(const QList<ZipEntryData>& entries, QByteArrayView password,
                           const std::atomic<bool>* cancel = nullptr);

// PBKDF2 with HMAC over the digest: `length` bytes, or empty on failure.
//
// @code
// const QByteArray key = archive::pbkdf2(KeyDigest::sha256, pin, salt, 20000, 32);
// @endcode
QByteArray pbkdf2(KeyDigest digest, QByteArrayView password, QByteArrayView salt, int iterations, int length);

// HMAC-SHA1 of `data` under `key`, or empty on failure.
QByteArray hmacSha1(QByteArrayView key, QByteArrayView data);

// AES under a 16, 24 or 32-byte key in the counter mode of WinZip (a
// 128-bit little-endian counter from 1), applied to `data` in place.
// False on failure.
bool aesCtrInPlace(char* data, qsizetype length, QByteArrayView key);

}  // namespace archive

}  // namespace borvik
