/*
 * Spells a text as a test name in one pass over its UTF-16 units, appending to a single string.
 * Two flags carry a pending word join or separator to the next unit, so what a space or hyphen
 * becomes depends on both its neighbours and what was last written.
 */
#include "support/test_names.h"

#include <cctype>
#include <string_view>

namespace borvik::testing {

namespace {

// Marks get a word, so "12.34", "12,34" and "12 34" stay three names.
std::string_view markName(char16_t mark) {
    switch (mark) {
    case u',': return "comma";
    case u'.': return "dot";
    case u'-': return "minus";
    case u'+': return "plus";
    case u':': return "colon";
    case u';': return "semicolon";
    case u'/': return "slash";
    case u'\\': return "backslash";
    case u'\'': return "quote";
    case u'"': return "dquote";
    case u'(': return "lparen";
    case u')': return "rparen";
    case u'%': return "percent";
    case u'#': return "hash";
    case u'@': return "at";
    case u'&': return "and";
    case u'*': return "star";
    case u'=': return "eq";
    case u'<': return "lt";
    case u'>': return "gt";
    case u'?': return "query";
    case u'!': return "bang";
    case u'_': return "underscore";
    // Tabs, '$' and other ASCII characters with no case above share this word, so texts differing
    // only in those get the same name.
    default: return "mark";
    }
}

bool isAsciiLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }
bool isAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

}  // namespace

std::string testNameOf(const QString& text) {
    std::string name;
    bool capitalizeNext = false;  // a space or hyphen between words: "back-dated debt" -> "backDatedDebt"
    bool separateNext = false;    // after a word for a mark: "12.34" -> "12_dot_34"
    const auto addWord = [&](std::string_view word) {
        if (!name.empty() && name.back() != '_') name += '_';
        name += word;
        separateNext = true;
        capitalizeNext = false;
    };
    const auto afterLetter = [&] { return !name.empty() && isAsciiLetter(static_cast<char16_t>(name.back())); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // A hyphen at the very end sees NUL here, so it is spelled out: "5-" gives "5_minus".
        const char16_t next = i + 1 < text.size() ? text.at(i + 1).unicode() : u'\0';
        // A hyphen inside a number is a gap: "2024-03-07" -> "2024_03_07".
        const bool splitsNumber = unit == u'-' && isAsciiDigit(next) && !name.empty() &&
                                  isAsciiDigit(static_cast<char16_t>(name.back())) && !separateNext;
        // The last letter may belong to a spelled mark, which separateNext reveals: ". a" gives
        // "dot_a", not "dotA". A second space in a row also fails this test and becomes '_'.
        const bool joinsWords = (unit == u' ' || (unit == u'-' && isAsciiLetter(next))) && afterLetter() &&
                                !capitalizeNext && !separateNext;
        if (isAsciiLetter(unit) || isAsciiDigit(unit)) {
            if (capitalizeNext && isAsciiLetter(unit)) {
                name += static_cast<char>(std::toupper(static_cast<unsigned char>(unit)));
            } else {
                // A digit has no capital to show the join, so it takes '_' instead: "row 2" gives
                // "row_2".
                if ((separateNext || capitalizeNext) && !name.empty() && name.back() != '_') name += '_';
                name += static_cast<char>(unit);
            }
            capitalizeNext = separateNext = false;
        } else if (joinsWords) {
            capitalizeNext = true;
        } else if (unit == u' ' || splitsNumber) {
            name += '_';
            capitalizeNext = separateNext = false;
        } else if (unit < 0x80) {
            addWord(markName(unit));
        } else {
            // The 'u' is added after toUpper() and stays lowercase. A character outside the BMP is
            // two units, hence two words: U+1F600 gives "uD83D_uDE00".
            addWord('u' + QStringLiteral("%1").arg(unit, 4, 16, QLatin1Char('0')).toUpper().toStdString());
        }
    }
    return name.empty() ? std::string("empty") : name;
}

}  // namespace borvik::testing
