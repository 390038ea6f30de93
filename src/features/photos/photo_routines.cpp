#include "features/photos/photo_routines.h"

#include "l10n/texts/photos_texts.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace borvik {

PhotoResult shrinkPhoto(const QByteArray& bytes, int width) {
    if (bytes.size() > kMaxPhotoFileBytes) return PhotoRefusal::tooLarge;
    if (bytes.isEmpty() || width <= 0) return PhotoRefusal::notAPicture;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The decoder refuses, rather than allocates, a picture that needs more.
    reader.setAllocationLimit(kPhotoAllocationLimitMb);
    if (!reader.canRead()) return PhotoRefusal::notAPicture;
    const QSize stated = reader.size();
    if (stated.isValid()) {
        if (stated.isEmpty()) return PhotoRefusal::notAPicture;
        if (qint64(stated.width()) * stated.height() > kMaxPhotoPixels) return PhotoRefusal::tooManyPixels;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        // The allocation limit shows as a read error with a stated size past it.
        return stated.isValid() ? PhotoRefusal::tooManyPixels : PhotoRefusal::notAPicture;
    }
    // Fit a box `width` wide and twice as tall: width exact for any picture
    // no more than twice as tall as wide.
    const double scale = std::min(double(width) / image.width(), 2.0 * width / image.height());
    const QSize target(std::max(1, int(std::lround(image.width() * scale))),
                       std::max(1, int(std::lround(image.height() * scale))));
    const QImage shrunk = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!shrunk.save(&out, "PNG") || png.isEmpty()) return PhotoRefusal::notEncoded;
    return png;
}

PhotoResult shrinkPhotoFile(const QString& path, int width) {
    QFile file(path);
    if (QFileInfo(path).size() > kMaxPhotoFileBytes) return PhotoRefusal::tooLarge;
    if (!file.open(QIODevice::ReadOnly)) return PhotoRefusal::unreadable;
    // Read one byte past the limit, so a file that grew since is caught too.
    const QByteArray bytes = file.read(kMaxPhotoFileBytes + 1);
    if (file.error() != QFileDevice::NoError) return PhotoRefusal::unreadable;
    return shrinkPhoto(bytes, width);
}

QString photoRefusalText(PhotoRefusal refusal) {
    switch (refusal) {
    case PhotoRefusal::tooLarge: return texts::photos::fileTooLarge();
    case PhotoRefusal::tooManyPixels: return texts::photos::tooManyPixels();
    case PhotoRefusal::notAPicture: return texts::photos::notAPicture();
    case PhotoRefusal::unreadable:
    case PhotoRefusal::notEncoded: break;
    }
    return texts::photos::couldNotOpen();
}

QString initialsOf(const QString& name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        const QString& word = words[i];
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        const qsizetype end = graphemes.toNextBoundary();
        initials += word.left(end > 0 ? end : word.size()).toUpper();
    }
    return initials;
}

}  // namespace borvik
