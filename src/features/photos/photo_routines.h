#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace borvik {

// Why a picked picture was not taken.
enum class PhotoRefusal {
    unreadable,     // the file could not be read
    tooLarge,       // the file is bigger than kMaxPhotoFileBytes
    tooManyPixels,  // its dimensions, or what decoding it would allocate, are past the limits
    notAPicture,    // no decoder reads it (zero bytes, truncated, another kind of file)
    notEncoded,     // the PNG encoder gave nothing
};

// A picked picture: the PNG bytes, or why there are none.
using PhotoResult = std::variant<QByteArray, PhotoRefusal>;

// Limits that hold before anything is decoded: a picture's file, its pixel
// count as its header states it, and the memory its decoder may take.
inline constexpr qint64 kMaxPhotoFileBytes = 30LL * 1024 * 1024;
inline constexpr qint64 kMaxPhotoPixels = 50LL * 1000 * 1000;
inline constexpr int kPhotoAllocationLimitMb = 256;

/**
 * Decodes `bytes` (any format the image decoder reads) and re-encodes it as
 * PNG, scaled to `width` pixels wide with the height in proportion (a
 * narrower picture is enlarged), but never taller than twice the width: a
 * long thin strip fits that box instead of growing without bound. The header's
 * dimensions are checked before decoding, and the decoder runs under an
 * allocation limit, so a small file that claims a huge picture is refused
 * without allocating it.
 */
PhotoResult shrinkPhoto(const QByteArray& bytes, int width);

// Reads the file at `path` (refusing one past kMaxPhotoFileBytes before
// reading it) and shrinks it.
PhotoResult shrinkPhotoFile(const QString& path, int width);

// The text that tells the user why a picture was not taken.
QString photoRefusalText(PhotoRefusal refusal);

// The initials shown in place of a photo: the first user-perceived character
// of each of the first two words of the trimmed name, upper-cased, joined.
QString initialsOf(const QString& name);

}  // namespace borvik
