/*
 * Checks how picture bytes are shrunk, refused and picked, and how initials are taken from a name.
 * The pictures are made in memory by one encoder helper; a second helper patches such a file's
 * header so that a few bytes claim a huge size. The shrink tests pass these bytes straight to the
 * routine and look at either the refusal or the size of the stored picture. The picker test writes
 * the same forged file to disk and follows its refusal through the file dialog to the snackbar.
 */
#include "features/photos/photo_routines.h"
#include "features/photos/presentation/photo_picker.h"
#include "l10n/texts/photos_texts.h"
#include "shared/widget_test_support.h"
#include "shared/widgets/app_snackbar.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace borvik {
namespace {

QByteArray encodedPicture(int width, int height, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A valid PNG whose header claims `width` × `height`: the decoder would
// allocate that many pixels if asked to.
QByteArray pngClaiming(quint32 width, quint32 height) {
    // The real picture is 1 x 1, so the file stays tiny whatever it claims. In a PNG the first
    // chunk's data starts at byte 16 (8 of signature, 4 of length, 4 of type): width first, then
    // height, both big-endian.
    QByteArray png = encodedPicture(1, 1);
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The header chunk's checksum covers its type and data (bytes 12 to 28).
    quint32 crc = 0xFFFFFFFFu;
    // CRC-32 worked out bit by bit. The subtraction makes a mask: a low bit of 1 gives 0xFFFFFFFF
    // and applies the polynomial, a low bit of 0 gives 0 and leaves just the shift.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The 13 data bytes end at 28, so the checksum belongs at 29. With the old one left in place a
    // decoder could reject the header as damaged, and the pixel limit would never be reached.
    qToBigEndian(crc ^ 0xFFFFFFFFu, png.data() + 29);
    return png;
}

// A refusal comes back as an invalid size, which equals none of the expected ones, so a refused
// picture fails the comparison instead of throwing.
QSize storedSizeOf(const PhotoResult& result) {
    const QByteArray* png = std::get_if<QByteArray>(&result);
    if (!png) return {};
    return QImage::fromData(*png, "PNG").size();
}

TEST(ShrinkPhoto, badPicturesAreRefusedWithTheirReason) {
    const QByteArray png = encodedPicture(40, 30);
    struct Case {
        const char* what;
        QByteArray bytes;
        PhotoRefusal refusal;
    };
    // 10000 x 5001 is 50,010,000 pixels, a single row over 50 million. The oversized file is all
    // 'x' and so no picture either; expecting tooLarge for it means that the length is judged
    // before the content.
    const Case cases[] = {
        {"zero bytes", QByteArray(), PhotoRefusal::notAPicture},
        {"not an image", QByteArray("%PDF-1.4 this is no picture at all"), PhotoRefusal::notAPicture},
        {"truncated", png.left(png.size() / 2), PhotoRefusal::notAPicture},
        {"huge dimensions in a small file", pngClaiming(100000, 100000), PhotoRefusal::tooManyPixels},
        {"just past the pixel limit", pngClaiming(10000, 5001), PhotoRefusal::tooManyPixels},
        {"a file past the size limit", QByteArray(kMaxPhotoFileBytes + 1, 'x'), PhotoRefusal::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PhotoResult result = shrinkPhoto(c.bytes, 240);
        // Must stop the test here: std::get on the next line throws when the result holds a
        // picture.
        ASSERT_TRUE(std::holds_alternative<PhotoRefusal>(result));
        EXPECT_EQ(std::get<PhotoRefusal>(result), c.refusal);
        EXPECT_FALSE(photoRefusalText(c.refusal).isEmpty());
    }
}

TEST(ShrinkPhoto, fitsABoxOfTheWidthAndTwiceItsHeight) {
    struct Case {
        const char* what;
        QSize picture;
        QSize stored;
    };
    // A width of 240 gives a box of 240 x 480. 100 x 50 grows 2.4 times to 240 x 120. For 1 x 2000
    // the height decides: 480 / 2000 = 0.24, which would make the width 0.24, so it is held at 1.
    // For 2000 x 1 the factor is 0.12 and the height is held at 1 in the same way.
    const Case cases[] = {
        {"a narrow picture is enlarged", {100, 50}, {240, 120}},
        {"a wide one is shrunk", {1200, 900}, {240, 180}},
        {"twice as tall as wide keeps the width", {100, 200}, {240, 480}},
        {"a thin strip stays in the box", {1, 2000}, {1, 480}},
        {"a long band keeps the width", {2000, 1}, {240, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(storedSizeOf(shrinkPhoto(encodedPicture(c.picture.width(), c.picture.height()), 240)), c.stored);
    }
    EXPECT_EQ(storedSizeOf(shrinkPhoto(encodedPicture(64, 48, "JPG"), 320)), QSize(320, 240));  // any format read
}

TEST(InitialsOf, keepsWholeCharactersOfTheFirstTwoWords) {
    struct Case {
        const char* name;
        const char* initials;
    };
    // The third word is dropped, runs of spaces and tabs count as one gap, and letters come out in
    // upper case. The last emoji literal is split before "D" because D is a hexadecimal digit and
    // would otherwise be read as part of the escape \xBB.
    const Case cases[] = {
        {"  dilnoza   karimova  \t rustamovna ", "DK"},
        {"ali", "A"},
        {"\xC3\xA9lise", "\xC3\x89"},                                  // é, precomposed
        {"e\xCC\x81lise smith", "E\xCC\x81S"},                          // e + combining acute stays whole
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB dev", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB" "D"},  // a joined emoji
        {"   ", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(initialsOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials));
    }
}

}  // namespace
}  // namespace borvik

namespace borvik {
namespace {

class PhotoPick : public testing::OverlayPageTest {
protected:
    // Gives null when no dialog turns up in time, so callers assert on it before use.
    QFileDialog* openDialog() {
        QFileDialog* dialog = nullptr;
        testing::waitUntil([&] {
            dialog = m_window.findChild<QFileDialog*>(QStringLiteral("photoDialog"));
            return dialog != nullptr;
        });
        return dialog;
    }
};

// A cancelled pick says nothing and changes nothing; a refused picture says
// why; a good one reaches the caller, decoded off the window's thread.
TEST_F(PhotoPick, cancelledSaysNothingRefusedSaysWhy) {
    int applied = 0;
    pickPhotoThen(m_page, 240, [&](const QByteArray&) { ++applied; });
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // Lets pending events run first; otherwise a snackbar that comes late would be missed by the
    // check for none.
    testing::settle();
    EXPECT_EQ(AppSnackbar::visibleOn(m_page), nullptr);
    EXPECT_EQ(applied, 0);

    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.png"));
    QFile file(bomb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngClaiming(100000, 100000));
    // Closed before the pick so that the bytes are on disk when the picker reads the path.
    file.close();
    pickPhotoThen(m_page, 240, [&](const QByteArray&) { ++applied; });
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Stands in for the user's choice. Emitting the signal by hand does not close the dialog
    // itself, hence the close() at the end.
    Q_EMIT dialog->fileSelected(bomb);
    ASSERT_TRUE(testing::waitUntil([&] { return AppSnackbar::visibleOn(m_page) != nullptr; }));
    EXPECT_EQ(AppSnackbar::visibleOn(m_page)->text(), texts::photos::tooManyPixels.in(L10nKind::en));
    EXPECT_EQ(applied, 0);
    dialog->close();
}

}  // namespace
}  // namespace borvik
