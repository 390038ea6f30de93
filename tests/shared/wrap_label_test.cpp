#include "shared/widgets/frame_tile.h"
#include "shared/widgets/wrap_label.h"
#include "widget_test_support.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace borvik {
namespace {

const QString kNoteWords = QStringLiteral(
    "Narx o'zgardi: sizniki 2 100 000 so'm, saqlangani 2 000 000 so'm; qarz Aliyev Karim, "
    "muddati 17 dekabr, izoh bo'sh");

// Every measure a WrapLabel gives must be the one a QLabel set up the same way
// gives: a remembered height that outlives what it was measured from leaves a
// row clipped or gapped.
TEST(WrapLabel, aChangeToWhatTheTextIsMeasuredFromGivesItsNewHeight) {
    using Change = std::function<void(QLabel&)>;
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"longer text", [](QLabel& l) { l.setText(kNoteWords + u' ' + kNoteWords + u' ' + kNoteWords); }},
        {"shorter text", [](QLabel& l) { l.setText(QStringLiteral("Narx")); }},
        {"a larger font",
         [](QLabel& l) {
             QFont font = l.font();
             font.setPixelSize(30);
             l.setFont(font);
         }},
        {"a style sheet's font", [](QLabel& l) { l.setStyleSheet(QStringLiteral("font-size: 30px;")); }},
        {"a style sheet's padding", [](QLabel& l) { l.setStyleSheet(QStringLiteral("padding: 0 50px;")); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(50, 0, 50, 0); }},
        {"a margin", [](QLabel& l) { l.setMargin(40); }},
        {"an indent", [](QLabel& l) { l.setIndent(80); }},
        {"a frame",
         [](QLabel& l) {
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(30);
         }},
        {"a minimum width", [](QLabel& l) { l.setMinimumWidth(600); }},
        {"word wrap off", [](QLabel& l) { l.setWordWrap(false); }},
    };
    constexpr int kWidth = 220;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WrapLabel label(kNoteWords);
        QLabel plain(kNoteWords);
        plain.setTextFormat(Qt::PlainText);
        plain.setWordWrap(true);
        label.ensurePolished();
        plain.ensurePolished();
        const int before = plain.heightForWidth(kWidth);
        ASSERT_EQ(label.heightForWidth(kWidth), before);
        ASSERT_EQ(label.heightForWidth(kWidth + 40), plain.heightForWidth(kWidth + 40));
        ASSERT_EQ(label.heightForWidth(kWidth), before);

        c.change(label);
        c.change(plain);
        label.ensurePolished();
        plain.ensurePolished();
        const int after = plain.heightForWidth(kWidth);
        // Each change must move the height, or the case shows nothing.
        ASSERT_NE(after, before);
        EXPECT_EQ(label.heightForWidth(kWidth), after);
        EXPECT_EQ(label.heightForWidth(kWidth + 40), plain.heightForWidth(kWidth + 40));
    }
}

// More widths than it remembers, asked in turn and again: each answer is that
// width's, never a neighbour's.
TEST(WrapLabel, eachWidthGetsItsOwnHeight) {
    WrapLabel label(kNoteWords);
    QLabel plain(kNoteWords);
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    const int widths[] = {90, 140, 200, 260, 90, 400, 140, 90, 600, 200, 260, 140};
    int distinct = 0;
    int last = -1;
    for (int width : widths) {
        SCOPED_TRACE(width);
        const int expected = plain.heightForWidth(width);
        EXPECT_EQ(label.heightForWidth(width), expected);
        EXPECT_EQ(label.heightForWidth(width), expected);
        distinct += expected != last ? 1 : 0;
        last = expected;
    }
    EXPECT_GT(distinct, 4);
}

// A row whose title and subtitle change in place, as a note's row does when its
// words are written again, takes the height of its new words.
TEST(WrapLabel, aRowTakesTheHeightOfItsNewTitleAndSubtitle) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* tile = new FrameTile(std::nullopt, QStringLiteral("Narx"), &host);
    layout->addWidget(tile);
    layout->addStretch(1);
    host.resize(320, 900);
    host.show();
    testing::settle();
    const int oneLine = tile->height();

    tile->setTitle(kNoteWords);
    testing::settle();
    const int longTitle = tile->height();
    EXPECT_GT(longTitle, oneLine);

    tile->setSubtitle(kNoteWords + u' ' + kNoteWords);
    testing::settle();
    const int withSubtitle = tile->height();
    EXPECT_GT(withSubtitle, longTitle);

    tile->setSubtitle(QStringLiteral("bo'sh"));
    tile->setTitle(QStringLiteral("Narx"));
    testing::settle();
    EXPECT_LT(tile->height(), withSubtitle);
    EXPECT_LE(tile->height(), longTitle);

    // A wider page: the same words in fewer lines.
    tile->setTitle(kNoteWords);
    testing::settle();
    const int narrow = tile->height();
    host.resize(900, 900);
    testing::settle();
    EXPECT_LT(tile->height(), narrow);
}

}  // namespace
}  // namespace borvik
