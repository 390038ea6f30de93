#pragma once

// The container of a backup: a ZIP archive whose every entry is encrypted
// with WinZip AES-256 (AE-1: the CRC of the plain data is stored) and
// compressed with deflate.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace borvik::backup {

struct ArchiveEntry {
    QString name;
    QByteArray data;
};

/// Why an archive could not be read.
enum class ArchiveFailure {
    /// The password verifier of an entry did not match.
    wrongPassword,
    /// Anything else: not a ZIP archive, an entry that is not AES-encrypted,
    /// an authentication code or CRC that does not match, damaged data.
    unreadable,
};

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveFailure failure, const QString& detail);
    ArchiveFailure failure() const { return m_failure; }

private:
    ArchiveFailure m_failure;
};

/// Thrown by writeEncryptedArchive when its `cancel` was set.
class ArchiveWriteCancelled : public std::runtime_error {
public:
    ArchiveWriteCancelled() : std::runtime_error("the backup's archive was cancelled") {}
};

/// Writes the entries, in order, each encrypted under the password bytes.
/// Throws std::runtime_error when the ZIP library fails, and
/// ArchiveWriteCancelled once `cancel` (when given) is set.
///
/// @code
/// QByteArray zip = writeEncryptedArchive({{"meta.json", manifest}}, password.toUtf8());
/// auto entries = readEncryptedArchive(zip, {password.toUtf8()});
/// @endcode
QByteArray writeEncryptedArchive(const std::vector<ArchiveEntry>& entries, const QByteArray& password,
                                 const std::atomic<bool>* cancel = nullptr);

/// Decrypts every entry with the first password that opens all of them.
/// Each entry's authentication code is checked before its data is
/// decrypted, and its CRC after (AE-1). Throws ArchiveError.
///
/// A password that matches only the 2-byte verifier and then fails the
/// authentication code counts as unreadable, as does a damaged entry: the
/// two cannot be told apart.
std::vector<ArchiveEntry> readEncryptedArchive(const QByteArray& bytes, const std::vector<QByteArray>& passwords);

/// The password bytes to try when reading, in order: UTF-8 (what we write),
/// then one byte per UTF-16 code unit (its low 8 bits), the form older files
/// were written with, when it differs. A form that would hold a zero byte
/// cannot be passed to the ZIP library and is left out.
std::vector<QByteArray> passwordCandidates(const QString& password);

/// CRC-32 as ZIP stores it.
quint32 zipCrc32(const QByteArray& data);

} // namespace borvik::backup
