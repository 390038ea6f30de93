/*
 * Pins how commandLineArguments turns a C argument vector into the list of UTF-8 byte strings
 * given to the app: the first entry dropped, the others kept in order and in number, each cut at
 * 32767 UTF-16 units.
 */
#include "engine_project.h"

#include <gtest/gtest.h>

#include <vector>

namespace borvik {
namespace {

QList<QByteArray> argumentsOf(std::vector<const char*> argv) {
    return commandLineArguments(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLineArgumentsTest, dropsTheProgramNameAndKeepsEachArgumentWhole) {
    EXPECT_EQ(argumentsOf({"app", "--foo", "a b"}), (QList<QByteArray>{"--foo", "a b"}));
    EXPECT_TRUE(argumentsOf({"app"}).isEmpty());
    // With no entries the count is 0 and the vector's data may be null, so not even a program name
    // can be read.
    EXPECT_TRUE(argumentsOf({}).isEmpty());
    EXPECT_EQ(argumentsOf({"app", "", "x"}), (QList<QByteArray>{"", "x"}));
}

TEST(CommandLineArgumentsTest, passesNonAsciiTextAsUtf8) {
    // The literal is split because c is a hex digit and would otherwise be read into the \xBB
    // escape.
    EXPECT_EQ(argumentsOf({"app", "Qarz o\xCA\xBB" "chirildi", "\xD1\x81\xD1\x83\xD0\xBC"}),
              (QList<QByteArray>{"Qarz o\xCA\xBB" "chirildi", "\xD1\x81\xD1\x83\xD0\xBC"}));
}

TEST(CommandLineArgumentsTest, anArgumentThatIsNotTextBecomesEmptyInItsPlace) {
    EXPECT_EQ(argumentsOf({"app", "a", "\xFF\xFE", "b"}), (QList<QByteArray>{"a", "", "b"}));
}

TEST(CommandLineArgumentsTest, cutsAnOverlongArgumentWithoutSplittingACharacter) {
    const QByteArray longAscii(40000, 'x');
    EXPECT_EQ(argumentsOf({"app", longAscii.constData()}).value(0).size(), 32767);

    // 32 766 letters, then one character outside the BMP (two UTF-16 units):
    // it does not fit whole, so it goes whole.
    const QByteArray edge = QByteArray(32766, 'y') + "\xF0\x9F\x98\x80";
    EXPECT_EQ(argumentsOf({"app", edge.constData()}).value(0), QByteArray(32766, 'y'));
}

} // namespace
} // namespace borvik
