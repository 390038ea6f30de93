#pragma once

// The ZIP and crypto routines of data/archive.so. libzip and libcrypto are
// only needed once a backup, an xlsx import or a PIN check runs, so the app
// library does not link them: the callers in this layer hand the module
// plain bytes and get plain bytes back. This header is the whole contract
// between the two; it uses nothing but Qt's value types.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>

namespace borvik {

// What reading one entry of a ZIP archive came to.
struct ZipEntryRead {
    enum class Outcome { read, absent, tooLarge, failed };
    Outcome outcome = Outcome::failed;
    QByteArray data;  // when read
};

// An archive opened over bytes that the caller keeps alive as long as it.
class ZipReader {
public:
    virtual ~ZipReader() = default;
    // The entry of exactly that name. Its declared size is not trusted:
    // more than `cap` bytes, declared or inflated, is tooLarge.
    virtual ZipEntryRead entry(const QByteArray& name, qint64 cap) = 0;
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
};

enum class KeyDigest { sha1, sha256 };

class ArchiveLibrary {
public:
    virtual ~ArchiveLibrary() = default;

    // The archive over `bytes` (no copy), or null when it is not one.
    virtual std::unique_ptr<ZipReader> openZip(const QByteArray& bytes) const = 0;

    // The entries in order, each deflated and encrypted with AES-256 under
    // `password` (which holds no zero byte), in the library's own AE-2 form.
    virtual ZipWriteResult writeAesZip(const QList<ZipEntryData>& entries, QByteArrayView password) const = 0;

    // PBKDF2 with HMAC over the digest: `length` bytes, or empty on failure.
    virtual QByteArray pbkdf2(KeyDigest digest, QByteArrayView password, QByteArrayView salt, int iterations,
                              int length) const = 0;

    // HMAC-SHA1 of `data` under `key`, or empty on failure.
    virtual QByteArray hmacSha1(QByteArrayView key, QByteArrayView data) const = 0;

    // AES under a 16, 24 or 32-byte key in the counter mode of WinZip (a
    // 128-bit little-endian counter from 1), applied to `data` in place.
    // False on failure.
    virtual bool aesCtrInPlace(char* data, qsizetype length, QByteArrayView key) const = 0;
};

}  // namespace borvik

// The module's one exported symbol: its routines, alive as long as the
// module is loaded (it is never unloaded).
extern "C" {
using BorvikArchiveLibraryFunction = const borvik::ArchiveLibrary* (*)();
}

#define BORVIK_ARCHIVE_LIBRARY_SYMBOL "borvik_archive_library"
