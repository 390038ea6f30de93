#include <gtest/gtest.h>

#include "core/utils/validators.h"
#include "support/test_names.h"

using namespace borvik;

namespace {

const char* const kRequiredEn = "This field is required";
const char* const kPhoneEn = "Invalid phone number. Example: +998 90 123 45 67";
const char* const kNameEn = "Enter at least 2 letters";
const char* const kPasswordEn = "Password must be at least 6 characters";
const char* const kControlEn = "Remove the special (control) characters from this text";

using Check = std::optional<QString> (*)(const QString&, L10nKind);

struct Case {
    const char* what;
    Check check;
    QString value;
    const char* expected;  // nullptr: accepted
};

class ValidatorsCases : public ::testing::TestWithParam<Case> {};

TEST_P(ValidatorsCases, givesTheExpectedEnglishVerdict) {
    const Case& c = GetParam();
    const auto got = c.check(c.value, L10nKind::en);
    if (c.expected == nullptr) {
        EXPECT_FALSE(got.has_value()) << c.what << " -> " << got.value_or(QString()).toStdString();
    } else {
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(got->toStdString(), c.expected) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValidatorsCases,
    ::testing::Values(
        Case{"null is missing", Validators::required, QString(), kRequiredEn},
        Case{"blanks are missing", Validators::required, QStringLiteral(" \t "), kRequiredEn},
        Case{"one letter is present", Validators::required, QStringLiteral("x"), nullptr},
        Case{"name missing gives the required text", Validators::name, QString(), kRequiredEn},
        Case{"one letter inside blanks", Validators::name, QStringLiteral(" A "), kNameEn},
        Case{"two letters", Validators::name, QStringLiteral("Al"), nullptr},
        Case{"phone of blanks", Validators::phone, QStringLiteral("   "), kRequiredEn},
        Case{"9 local digits", Validators::phone, QStringLiteral("90 123 45 67"), nullptr},
        Case{"full Uzbek number with punctuation", Validators::phone,
             QStringLiteral("+998 (90) 123-45-67"), nullptr},
        Case{"8 digits", Validators::phone, QStringLiteral("12345678"), kPhoneEn},
        Case{"10 digits", Validators::phone, QStringLiteral("1234567890"), nullptr},
        Case{"15 digits", Validators::phone, QStringLiteral("123456789012345"), nullptr},
        Case{"16 digits", Validators::phone, QStringLiteral("1234567890123456"), kPhoneEn},
        Case{"letters only", Validators::phone, QStringLiteral("abc"), kPhoneEn},
        // Arabic-Indic digits are not ASCII digits and do not count.
        Case{"non-ASCII digits", Validators::phone,
             QString::fromUtf8("٩٠١٢٣٤٥٦٧"), kPhoneEn},
        Case{"password missing", Validators::password, QString(), kRequiredEn},
        Case{"password of blanks", Validators::password, QStringLiteral("       "), kRequiredEn},
        Case{"five digits", Validators::password, QStringLiteral("12345"), kPasswordEn},
        Case{"five digits and a space count six", Validators::password,
             QStringLiteral("12345 "), nullptr},
        Case{"a name with a NUL", Validators::name, QStringLiteral("Nul") + QChar(0) + QStringLiteral("Tail"),
             kControlEn},
        Case{"a name with a tab", Validators::name, QStringLiteral("Ali\tVali"), nullptr}),
    borvik::testing::rowNamedBy([](const Case& c) { return c.what; }));

// The bound is the table's, counted as it stores the text: trimmed.
TEST(Validators, atMostNamesTheLimitOfAnOverlongText) {
    EXPECT_FALSE(Validators::atMost(QString(200, QLatin1Char('a')), 200, L10nKind::en));
    EXPECT_FALSE(Validators::atMost(QStringLiteral("  ") + QString(200, QLatin1Char('a')) + QStringLiteral(" "), 200,
                                    L10nKind::en));
    EXPECT_EQ(Validators::atMost(QString(201, QLatin1Char('a')), 200, L10nKind::en), "At most 200 characters");
    EXPECT_EQ(Validators::atMost(QString(21, QLatin1Char('1')), 20, L10nKind::ru), QString::fromUtf8("Не больше 20 символов"));
    EXPECT_EQ(Validators::atMost(QString(21, QLatin1Char('1')), 20, L10nKind::uz), QStringLiteral("Ko'pi bilan 20 ta belgi"));
    EXPECT_FALSE(Validators::atMost(QString(5000, QLatin1Char('a')), -1, L10nKind::en));  // unbounded
}

// A note as the tables and the shop's service bound it.
TEST(Validators, aNoteIsBoundedAndHoldsNoControlCharacters) {
    struct NoteCase {
        const char* what;
        QString value;
        const char* expected;
    };
    const NoteCase cases[] = {
        {"empty", QString(), nullptr},
        {"2000 characters", QString(2000, 'n'), nullptr},
        {"2001 characters", QString(2001, 'n'), "At most 2000 characters"},
        {"tab and line breaks", QStringLiteral("a\tb\r\nc"), nullptr},
        {"a bell", QStringLiteral("ring\a"), kControlEn},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = Validators::note(c.value, 2000, L10nKind::en);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << got.value_or(QString()).toStdString();
        } else {
            EXPECT_EQ(got.value_or(QString()).toStdString(), c.expected);
        }
    }
    EXPECT_EQ(Validators::note(QString(11, 'n'), 10, L10nKind::ru), QString::fromUtf8("Не больше 10 символов"));
}

TEST(Validators, speaksTheCatalogueLanguage) {
    EXPECT_EQ(Validators::required(QString(), L10nKind::uz),
              QString::fromUtf8("Bu maydon to'ldirilishi shart"));
    EXPECT_EQ(Validators::required(QString(), L10nKind::ru), QString::fromUtf8("Обязательное поле"));
    EXPECT_EQ(Validators::name(QStringLiteral("a"), L10nKind::uz),
              QString::fromUtf8("Kamida 2 ta harf kiriting"));
    EXPECT_EQ(Validators::name(QStringLiteral("a"), L10nKind::ru),
              QString::fromUtf8("Введите минимум 2 буквы"));
    EXPECT_EQ(Validators::phone(QStringLiteral("1"), L10nKind::uz),
              QString::fromUtf8("Telefon raqam noto'g'ri. Namuna: +998 90 123 45 67"));
    EXPECT_EQ(Validators::phone(QStringLiteral("1"), L10nKind::ru),
              QString::fromUtf8("Неверный номер. Пример: +998 90 123 45 67"));
    EXPECT_EQ(Validators::password(QStringLiteral("1"), L10nKind::uz),
              QString::fromUtf8("Parol kamida 6 ta belgidan iborat bo'lsin"));
    EXPECT_EQ(Validators::password(QStringLiteral("1"), L10nKind::ru),
              QString::fromUtf8("Пароль должен быть не короче 6 символов"));
}

}  // namespace
