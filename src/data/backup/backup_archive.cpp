#include "data/backup/backup_archive.h"

#include "data/archive/archive_routines.h"

#include <zlib.h>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>

namespace borvik::backup {

ArchiveError::ArchiveError(ArchiveFailure failure, const QString& detail)
    : std::runtime_error(detail.toStdString()), m_failure(failure) {}

namespace {

constexpr quint32 kLocalHeader = 0x04034b50;
constexpr quint32 kCentralHeader = 0x02014b50;
constexpr quint32 kEndOfCentralDirectory = 0x06054b50;
constexpr quint16 kAesExtraField = 0x9901;
constexpr quint16 kFlagEncrypted = 0x0001;
constexpr quint16 kFlagDataDescriptor = 0x0008;
constexpr quint16 kFlagUtf8Names = 0x0800;

quint16 get16(const QByteArray& b, qsizetype at) {
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}
quint32 get32(const QByteArray& b, qsizetype at) { return quint32(get16(b, at)) | quint32(get16(b, at + 2)) << 16; }
void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    put16(b, at, quint16(v & 0xffff));
    put16(b, at + 2, quint16(v >> 16));
}

[[noreturn]] void writeFailed(const char* step, const char* detail) {
    throw std::runtime_error(std::string("Cannot write the backup archive (") + step + "): " + (detail ? detail : ""));
}

void requireRange(const QByteArray& zip, qsizetype at, qsizetype length) {
    if (at < 0 || length < 0 || at + length > zip.size()) writeFailed("layout", "a header lies outside the archive");
}

// Rewrites one header's flags and AES field: vendor version 1 (AE-1) and the
// UTF-8 name flag. The extra field sits at `extraAt` with `extraLength` bytes.
void markHeader(QByteArray& zip, qsizetype flagsAt, qsizetype crcAt, qsizetype extraAt, quint16 extraLength,
                quint32 crc) {
    const quint16 flags = get16(zip, flagsAt);
    if (!(flags & kFlagEncrypted) || (flags & kFlagDataDescriptor)) {
        writeFailed("layout", "an entry is not encrypted or uses a data descriptor");
    }
    // Bits 1 and 2 only describe deflate levels, which method 99 does not use.
    put16(zip, flagsAt, kFlagEncrypted | kFlagUtf8Names);
    put32(zip, crcAt, crc);
    bool found = false;
    for (qsizetype at = extraAt; at + 4 <= extraAt + extraLength;) {
        const quint16 id = get16(zip, at);
        const quint16 size = get16(zip, at + 2);
        requireRange(zip, at + 4, size);
        if (id == kAesExtraField && size == 7) {
            put16(zip, at + 4, 1);
            found = true;
        }
        at += 4 + size;
    }
    if (!found) writeFailed("layout", "an entry has no AES field");
}

// libzip writes AE-2 (vendor version 2) and sets the UTF-8 flag only for
// names outside ASCII. The file format is AE-1 with the CRC stored and the
// flag always set, so the headers are brought to that form here; the
// encrypted data itself is the same for both versions.
void markAe1(QByteArray& zip, const QHash<QByteArray, quint32>& crcByName) {
    const qsizetype end = zip.size() - 22;  // we write no archive comment
    if (end < 0 || get32(zip, end) != kEndOfCentralDirectory) writeFailed("layout", "no end record");
    const quint16 count = get16(zip, end + 10);
    qsizetype at = get32(zip, end + 16);
    for (quint16 i = 0; i < count; ++i) {
        requireRange(zip, at, 46);
        if (get32(zip, at) != kCentralHeader) writeFailed("layout", "no central header");
        const quint16 nameLength = get16(zip, at + 28);
        const quint16 extraLength = get16(zip, at + 30);
        const quint16 commentLength = get16(zip, at + 32);
        const qsizetype local = get32(zip, at + 42);
        requireRange(zip, at + 46, nameLength + extraLength + commentLength);
        const QByteArray name = zip.mid(at + 46, nameLength);
        const auto crc = crcByName.constFind(name);
        if (crc == crcByName.constEnd()) writeFailed("layout", "an unknown entry");
        markHeader(zip, at + 8, at + 16, at + 46 + nameLength, extraLength, *crc);

        requireRange(zip, local, 30);
        if (get32(zip, local) != kLocalHeader) writeFailed("layout", "no local header");
        const quint16 localName = get16(zip, local + 26);
        const quint16 localExtra = get16(zip, local + 28);
        requireRange(zip, local + 30, localName + localExtra);
        markHeader(zip, local + 6, local + 14, local + 30 + localName, localExtra, *crc);

        at += 46 + nameLength + extraLength + commentLength;
    }
}

// One entry as the central directory and its local header describe it.
struct StoredEntry {
    QString name;
    quint16 flags = 0;
    quint16 method = 0;
    quint32 crc = 0;
    qsizetype uncompressedSize = 0;
    // From the AES field.
    quint16 aesVersion = 0;
    int keyLength = 0;
    quint16 actualMethod = 0;
    // Salt, verifier, ciphertext and authentication code: a view into the
    // archive's bytes, which outlive the parsed entries.
    QByteArrayView payload;
};

[[noreturn]] void unreadable(const QString& detail) { throw ArchiveError(ArchiveFailure::unreadable, detail); }

// The container is parsed here rather than read through libzip: the
// libzip of Debian 12 (1.7.3) never checks the authentication code of an
// entry that is also deflated, and fails every AE-2 entry (what 7-Zip
// writes) with a CRC error. Archives over 4 GB (ZIP64) are not backups.
std::vector<StoredEntry> parseArchive(const QByteArray& zip) {
    qsizetype end = -1;
    for (qsizetype at = zip.size() - 22; at >= 0 && at >= zip.size() - 22 - 0xffff; --at) {
        if (get32(zip, at) == kEndOfCentralDirectory && at + 22 + get16(zip, at + 20) == zip.size()) {
            end = at;
            break;
        }
    }
    if (end < 0) unreadable(QStringLiteral("not a ZIP archive"));
    const quint16 count = get16(zip, end + 10);
    const qint64 directorySize = get32(zip, end + 12);
    qsizetype at = get32(zip, end + 16);
    if (count == 0xffff || at == qsizetype(0xffffffff) || at + directorySize > end) {
        unreadable(QStringLiteral("a damaged or ZIP64 directory"));
    }
    std::vector<StoredEntry> entries;
    for (quint16 i = 0; i < count; ++i) {
        if (at + 46 > end || get32(zip, at) != kCentralHeader) unreadable(QStringLiteral("a damaged directory"));
        StoredEntry entry;
        entry.flags = get16(zip, at + 8);
        entry.method = get16(zip, at + 10);
        entry.crc = get32(zip, at + 16);
        const qint64 compressedSize = get32(zip, at + 20);
        entry.uncompressedSize = get32(zip, at + 24);
        const quint16 nameLength = get16(zip, at + 28);
        const quint16 extraLength = get16(zip, at + 30);
        const quint16 commentLength = get16(zip, at + 32);
        const qint64 local = get32(zip, at + 42);
        if (at + 46 + nameLength + extraLength + commentLength > end) unreadable(QStringLiteral("a damaged directory"));
        entry.name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        for (qsizetype field = at + 46 + nameLength; field + 4 <= at + 46 + nameLength + extraLength;) {
            const quint16 id = get16(zip, field);
            const quint16 size = get16(zip, field + 2);
            if (id == kAesExtraField && size == 7 && zip.mid(field + 6, 2) == "AE") {
                entry.aesVersion = get16(zip, field + 4);
                entry.keyLength = 8 + 8 * quint8(zip[field + 8]);  // strength 1, 2, 3: 16, 24, 32 bytes
                entry.actualMethod = get16(zip, field + 9);
            }
            field += 4 + size;
        }
        // An entry in the clear (or under the old ZIP cipher, which has no
        // authentication code) would let anyone swap the ledger inside a
        // backup without knowing its password.
        if (!(entry.flags & kFlagEncrypted) || entry.method != 99 || entry.aesVersion < 1 || entry.aesVersion > 2 ||
            entry.keyLength < 16 || entry.keyLength > 32) {
            unreadable(QStringLiteral("the entry %1 is not AES-encrypted").arg(entry.name));
        }
        if (local + 30 > zip.size() || get32(zip, local) != kLocalHeader) unreadable(QStringLiteral("a damaged entry"));
        const qint64 data = local + 30 + get16(zip, local + 26) + get16(zip, local + 28);
        const int overhead = entry.keyLength / 2 + 2 + 10;
        if (data + compressedSize > zip.size() || compressedSize < overhead) unreadable(QStringLiteral("a damaged entry"));
        entry.payload = QByteArrayView(zip).sliced(data, compressedSize);
        entries.push_back(std::move(entry));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

// Compares every byte whatever the first difference: how long a wrong
// authentication code takes to refuse must not tell how much of it was right.
bool equalInConstantTime(const unsigned char* a, const unsigned char* b, size_t length) {
    unsigned char difference = 0;
    for (size_t i = 0; i < length; ++i) difference |= a[i] ^ b[i];
    return difference == 0;
}

QByteArray inflateRaw(const QByteArray& compressed, qsizetype expectedSize) {
    QByteArray out(expectedSize, Qt::Uninitialized);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) unreadable(QStringLiteral("inflate"));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = inflate(&stream, Z_FINISH);
    const bool whole = result == Z_STREAM_END && qsizetype(stream.total_out) == expectedSize;
    inflateEnd(&stream);
    if (!whole) unreadable(QStringLiteral("damaged compressed data"));
    return out;
}

enum class Attempt { opened, wrongPassword, damaged };

Attempt decryptEntry(const StoredEntry& entry, const QByteArray& password, QByteArray& plain) {
    const int saltLength = entry.keyLength / 2;
    const auto* payload = reinterpret_cast<const unsigned char*>(entry.payload.constData());
    const QByteArray keys =
        archive::pbkdf2(KeyDigest::sha1, password, entry.payload.first(saltLength), 1000, 2 * entry.keyLength + 2);
    if (keys.size() != 2 * entry.keyLength + 2) unreadable(QStringLiteral("key derivation"));
    if (std::memcmp(keys.constData() + 2 * entry.keyLength, payload + saltLength, 2) != 0) return Attempt::wrongPassword;
    const qsizetype cipherAt = saltLength + 2;
    const qsizetype cipherLength = entry.payload.size() - cipherAt - 10;
    const QByteArray mac = archive::hmacSha1(QByteArrayView(keys).sliced(entry.keyLength, entry.keyLength),
                                             entry.payload.sliced(cipherAt, cipherLength));
    if (mac.size() < 10) unreadable(QStringLiteral("HMAC"));
    // Checked before a byte is decrypted: data nobody vouched for is never used.
    if (!equalInConstantTime(reinterpret_cast<const unsigned char*>(mac.constData()), payload + cipherAt + cipherLength,
                             10)) {
        return Attempt::damaged;
    }
    QByteArray data = entry.payload.sliced(cipherAt, cipherLength).toByteArray();
    if (!archive::aesCtrInPlace(data.data(), data.size(), QByteArrayView(keys).first(entry.keyLength))) {
        unreadable(QStringLiteral("AES"));
    }
    try {
        if (entry.actualMethod == 0) plain = std::move(data);
        else if (entry.actualMethod == 8) plain = inflateRaw(data, entry.uncompressedSize);
        else unreadable(QStringLiteral("an unsupported method"));
    } catch (const ArchiveError&) {
        return Attempt::damaged;
    }
    // AE-1 also vouches for the plain data with its CRC; AE-2 leaves it 0.
    if (plain.size() != entry.uncompressedSize || (entry.aesVersion == 1 && zipCrc32(plain) != entry.crc)) {
        return Attempt::damaged;
    }
    return Attempt::opened;
}
} // namespace

quint32 zipCrc32(const QByteArray& data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    for (qsizetype done = 0; done < data.size();) {
        const qsizetype chunk = std::min<qsizetype>(data.size() - done, 1 << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + done), uInt(chunk));
        done += chunk;
    }
    return quint32(crc);
}

std::vector<QByteArray> passwordCandidates(const QString& password) {
    std::vector<QByteArray> candidates{password.toUtf8()};
    QByteArray legacy;
    legacy.reserve(password.size());
    for (const QChar unit : password) legacy.append(char(unit.unicode() & 0xff));
    if (legacy != candidates.front() && !legacy.contains('\0')) candidates.push_back(legacy);
    return candidates;
}

QByteArray writeEncryptedArchive(const std::vector<ArchiveEntry>& entries, const QByteArray& password,
                                 const std::atomic<bool>* cancel) {
    if (password.contains('\0')) throw std::invalid_argument("a backup password cannot contain a zero character");
    QHash<QByteArray, quint32> crcByName;
    QList<ZipEntryData> named;
    named.reserve(qsizetype(entries.size()));
    for (const ArchiveEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        crcByName.insert(name, zipCrc32(entry.data));
        named.append({name, entry.data});
    }
    ZipWriteResult written = archive::writeAesZip(named, password, cancel);
    if (written.cancelled) throw ArchiveWriteCancelled();
    if (!written.failedStep.isEmpty()) writeFailed(written.failedStep.constData(), written.detail.constData());
    QByteArray zip = std::move(written.zip);
    markAe1(zip, crcByName);
    return zip;
}

std::vector<ArchiveEntry> readEncryptedArchive(const QByteArray& bytes, const std::vector<QByteArray>& passwords) {
    const std::vector<StoredEntry> stored = parseArchive(bytes);
    bool damaged = false;
    for (const QByteArray& password : passwords) {
        std::vector<ArchiveEntry> entries;
        Attempt attempt = Attempt::opened;
        for (const StoredEntry& entry : stored) {
            QByteArray plain;
            attempt = decryptEntry(entry, password, plain);
            if (attempt != Attempt::opened) break;
            entries.push_back({entry.name, std::move(plain)});
        }
        if (attempt == Attempt::opened) return entries;
        if (attempt == Attempt::damaged) damaged = true;
    }
    // Once a password got past a verifier, what failed was the data (or one
    // of the 1 in 65 536 wrong passwords the verifier lets through): the
    // two cannot be told apart.
    if (damaged) unreadable(QStringLiteral("an entry fails its checks"));
    throw ArchiveError(ArchiveFailure::wrongPassword, QStringLiteral("the password does not match"));
}

} // namespace borvik::backup
