/*
 * Holds the text catalogue to its rules in two ways: by walking the entries of the areas listed in
 * kAreas, and by pinning sample results for plural forms, count sentences and language choice. An
 * entry is read as either a plain text or a plural, and the walks branch on which pointer is set.
 * The walks see no more than kAreas lists, so two further tests search the source tree for area
 * files left out of it and for texts chosen outside the catalogue. Tests that set the active
 * language change state shared by the whole program and leave it at Uzbek.
 */
#include "l10n/app_l10n.h"
#include "l10n/texts/auth_texts.h"
#include "l10n/texts/backup_texts.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/common_texts.h"
#include "l10n/texts/dates_texts.h"
#include "l10n/texts/desktop_texts.h"
#include "l10n/texts/errors_texts.h"
#include "l10n/texts/onboarding_texts.h"
#include "l10n/texts/dialogs_texts.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/home_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/shell_texts.h"
#include "l10n/texts/audit_texts.h"
#include "l10n/texts/more_texts.h"
#include "l10n/texts/calendar_texts.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/security_texts.h"
#include "l10n/texts/settings_texts.h"
#include "l10n/texts/shop_texts.h"
#include "l10n/texts/staff_texts.h"
#include "l10n/texts/account_texts.h"
#include "l10n/texts/photos_texts.h"
#include "l10n/texts/sync_texts.h"
#include "l10n/texts/validation_texts.h"
#include "l10n/texts/voice_texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace borvik {
namespace {

// Every area file of the catalogue. A new area adds its line here.
const L10nArea* const kAreas[] = {
    &texts::common::area,
    &texts::shared::area,
    &texts::onboarding::area,
    &texts::shell::area,
    &texts::desktop::area,
    &texts::security::area,
    &texts::audit::area,
    &texts::settings::area,
    &texts::more::area,
    &texts::calendar::area,
    &texts::personal::area,
    &texts::shop::area,
    &texts::auth::area,
    &texts::sync::area,
    &texts::errors::area,
    &texts::validation::area,
    &texts::dates::area,
    &texts::reports::area,
    &texts::ledger::area,
    &texts::home::area,
    &texts::backup::area,
    &texts::cash::area,
    &texts::reminders::area,
    &texts::voice::area,
    &texts::staff::area,
    &texts::account::area,
    &texts::photos::area,
    &texts::dialogs::area,
};

// Collects the distinct numbered marks of a text. A set drops order and repeats, so "%2: %1" and
// "%1 (%2, %1)" both give {%1, %2} and a translation may move or repeat a mark. %n is not matched;
// the tests look for it separately.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression re(QStringLiteral("%[1-9]"));
    QSet<QString> found;
    for (auto it = re.globalMatch(text); it.hasNext();) found.insert(it.next().captured());
    return found;
}

// Builds the "area.key" label that failure messages use to point at an entry. Sizes are passed
// along with the pointers, so neither part has to end in a zero byte.
QString entryName(const L10nArea& area, const L10nEntry& entry) {
    return QString::fromUtf8(area.name.data(), area.name.size()) + u'.'
           + QString::fromUtf8(entry.key.data(), entry.key.size());
}

// Reads one stored form as it is written, with %n still in it. This differs from plural.in(kind,
// count), which picks the form from the count and fills the number in.
QString formText(const L10nPlural& plural, L10nKind kind, PluralForm form) {
    const std::string_view s = plural.form(kind, form);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

TEST(L10nCatalogue, everyTextExistsInAllThreeLanguagesWithTheSamePlaceholders) {
    for (const L10nArea* area : kAreas) {
        for (const L10nEntry& entry : area->entries) {
            // A count sentence has no plain text; the next test checks it form by form.
            if (!entry.text) continue;
            const std::string where = entryName(*area, entry).toStdString();
            // The language is named in the call, so the result does not depend on which language
            // is active.
            const QString en = entry.text->in(L10nKind::en);
            const QString ru = entry.text->in(L10nKind::ru);
            const QString uz = entry.text->in(L10nKind::uz);
            // Trimming first makes a text of nothing but spaces count as missing.
            EXPECT_FALSE(en.trimmed().isEmpty()) << where << " has no English text";
            EXPECT_FALSE(ru.trimmed().isEmpty()) << where << " has no Russian text";
            EXPECT_FALSE(uz.trimmed().isEmpty()) << where << " has no Uzbek text";
            // English is the reference, so two comparisons prove that the three sets are equal. If
            // English has %1 and %2 and a translation has lost %2, the value meant for it would
            // have nowhere to go.
            EXPECT_EQ(placeholders(en), placeholders(ru)) << where;
            EXPECT_EQ(placeholders(en), placeholders(uz)) << where;
            // Nothing fills %n in a plain text: a count sentence is a P(...) entry.
            for (const QString& text : {en, ru, uz}) EXPECT_FALSE(text.contains(u"%n")) << where;
        }
    }
}

TEST(L10nCatalogue, everyCountSentenceHasEachFormWithTheCountAndTheSamePlaceholders) {
    // One stored form to look up, with a readable name for the failure message.
    struct Form {
        L10nKind kind;
        PluralForm form;
        const char* name;
    };
    // The six forms a plural is built from: two English, three Russian and one Uzbek. Uzbek does
    // not change with the count, so its single form is asked for as "one".
    const Form forms[] = {
        {L10nKind::en, PluralForm::one, "English one"},   {L10nKind::en, PluralForm::other, "English other"},
        {L10nKind::ru, PluralForm::one, "Russian one"},   {L10nKind::ru, PluralForm::few, "Russian few"},
        {L10nKind::ru, PluralForm::many, "Russian many"}, {L10nKind::uz, PluralForm::one, "Uzbek"},
    };
    // Counts the plurals seen, so that a walk which finds none fails at the end instead of passing
    // with nothing checked.
    int sentences = 0;
    for (const L10nArea* area : kAreas) {
        for (const L10nEntry& entry : area->entries) {
            if (!entry.plural) continue;
            ++sentences;
            const std::string where = entryName(*area, entry).toStdString();
            // The English "other" form sets the marks that the remaining five forms must have.
            const QSet<QString> expected = placeholders(formText(*entry.plural, L10nKind::en, PluralForm::other));
            for (const Form& f : forms) {
                const QString text = formText(*entry.plural, f.kind, f.form);
                // Even a "one" form has to write %n and not the digit 1: the Russian "one" form
                // also serves 21 and 1001. Exactly one mark is asked for, so the number is neither
                // lost nor written twice.
                EXPECT_EQ(text.count(u"%n"), 1) << where << ", " << f.name << ": " << text.toStdString();
                EXPECT_EQ(placeholders(text), expected) << where << ", " << f.name;
            }
        }
    }
    EXPECT_GT(sentences, 0) << "no area declares a count sentence";
}

// A count is never a bare number in English where Uzbek says "1 ta": each
// English form names what it counts.
TEST(L10nCatalogue, everyEnglishCountSaysWhatItCounts) {
    // Two letters in a row are the least that passes as a word, so a lone letter after the number
    // is not enough.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    for (const L10nArea* area : kAreas) {
        for (const L10nEntry& entry : area->entries) {
            if (!entry.plural) continue;
            // English uses just these two forms, so "few" and "many" are not asked for.
            for (const PluralForm form : {PluralForm::one, PluralForm::other}) {
                const QString text = formText(*entry.plural, L10nKind::en, form);
                // The mark goes first because its own "n" could join the letter after it: "%nd"
                // would match as the word "nd". The removal works on a copy, as it changes the
                // string in place and the message still needs the full text.
                EXPECT_TRUE(QString(text).remove(QStringLiteral("%n")).contains(word))
                    << entryName(*area, entry).toStdString() << ": \"" << text.toStdString() << '"';
            }
        }
    }
    // Samples of finished sentences: 1 takes the singular, while 1200 takes the other form and
    // also shows the thousands grouping.
    EXPECT_EQ(texts::ledger::countOf.in(L10nKind::en, 1), QStringLiteral("1 debt"));
    EXPECT_EQ(texts::ledger::countOf.in(L10nKind::en, 1200), QStringLiteral("1 200 debts"));
}

// Words that are not Uzbek, or wrong in a desktop program, never show in the
// Uzbek texts: "velmor" and "qemdo" (a credit is "nasiya"; the stored kind
// value "qemdo" is no text), and "telefonda" for where the data lives.
TEST(L10nCatalogue, uzbekTextsUseNoWordThatIsNotUzbek) {
    const QStringList foreign = {QStringLiteral("velmor"), QStringLiteral("qemdo"), QStringLiteral("telefonda")};
    for (const L10nArea* area : kAreas) {
        for (const L10nEntry& entry : area->entries) {
            const std::string where = entryName(*area, entry).toStdString();
            // An entry without a plain text must have a plural, since the pointer is followed
            // unchecked. Uzbek has one form, so this reads the whole of its wording.
            const QString uz = entry.text ? entry.text->in(L10nKind::uz)
                                          : formText(*entry.plural, L10nKind::uz, PluralForm::one);
            for (const QString& word : foreign) {
                // The search is for a part of the text in any letter case, so a word with a
                // capital or with an Uzbek ending added is found too.
                EXPECT_FALSE(uz.contains(word, Qt::CaseInsensitive)) << where << ": " << uz.toStdString();
            }
        }
    }
}

// The product has one name in every language and on every screen (the side
// bar, the sign-in page, notifications), and the desktop program does not
// tell its user that the book lives on a phone worked with taps.
TEST(L10nCatalogue, oneProductNameAndNoPhoneWordsForTheDesktop) {
    // The first item is the product's name in Cyrillic letters, which even Russian texts must not
    // use. The last one is a word stem, so that it matches whatever ending follows.
    const QStringList wrong = {QStringLiteral("Борвик"),          QStringLiteral("on your phone"),
                               QStringLiteral("three taps"),      QStringLiteral("теперь в телефоне"),
                               QStringLiteral("хранится в телефоне"), QStringLiteral("касани")};
    for (const L10nArea* area : kAreas) {
        for (const L10nEntry& entry : area->entries) {
            const std::string where = entryName(*area, entry).toStdString();
            // Each phrase is looked for in all three languages, not just in the one it is written
            // in, so a text pasted under the wrong language is caught as well.
            for (const L10nKind kind : {L10nKind::en, L10nKind::ru, L10nKind::uz}) {
                const QString text = entry.text ? entry.text->in(kind) : formText(*entry.plural, kind, PluralForm::one);
                for (const QString& words : wrong) {
                    EXPECT_FALSE(text.contains(words, Qt::CaseInsensitive)) << where << ": " << text.toStdString();
                }
            }
        }
    }
    // Three areas hold their own copy of the name. Comparing each with the same literal keeps the
    // copies from drifting apart, letter case included.
    for (const L10nKind kind : {L10nKind::en, L10nKind::ru, L10nKind::uz}) {
        EXPECT_EQ(texts::shell::productName.in(kind), QStringLiteral("Borvik"));
        EXPECT_EQ(texts::security::productName.in(kind), QStringLiteral("Borvik"));
        EXPECT_EQ(texts::reminders::notificationTitle.in(kind), QStringLiteral("Borvik"));
    }
}

// A closed debt reads alike on the payment's result and in the filter, and
// a cash loan is no "nasiya".
TEST(L10nCatalogue, uzbekStatusAndKindWordsAgree) {
    // Both comparisons start from closedBadge, so together they also prove that the filter and the
    // shared status read the same.
    EXPECT_EQ(texts::ledger::closedBadge.in(L10nKind::uz), texts::ledger::filterClosed.in(L10nKind::uz));
    EXPECT_EQ(texts::ledger::closedBadge.in(L10nKind::uz), texts::shared::statusClosed.in(L10nKind::uz));
    EXPECT_FALSE(texts::ledger::noPaymentsOnLoan.in(L10nKind::uz).contains(QStringLiteral("nasiya"), Qt::CaseInsensitive));
    EXPECT_FALSE(texts::errors::debtHasPayments.in(L10nKind::uz).contains(QStringLiteral("nasiya"), Qt::CaseInsensitive));
}

// A cash loan is no sale on credit: a text shown for debts of either kind
// says the word that fits both (qarz, долг, debt) and never the goods word
// (nasiya, товар, credit); a text for one kind says that kind's own word.
TEST(L10nCatalogue, loanAndCreditWordsFitTheKindsTheyAreShownFor) {
    // These two helpers give plain texts and plurals the same shape, a function from language to
    // string, so one table can hold both. They keep a reference to the catalogue object and not a
    // copy, so what is passed in must outlive the table.
    const auto one = [](const L10nText& text) { return [&text](L10nKind k) { return text.in(k); }; };
    // Joins the sentences for 1 and 5, which gives both English forms and the Russian "one" and
    // "many". The forbidden word is then looked for in both at once, while the required word may
    // come from either.
    const auto count = [](const L10nPlural& plural) {
        return [&plural](L10nKind k) { return plural.in(k, 1) + u'\n' + plural.in(k, 5); };
    };
    // Texts shown for a debt of either kind. The names are typed by hand for the failure messages,
    // so a renamed entry needs its label changed too. Some names contain "credit"; the rule is
    // about the shown words and not the identifiers.
    const struct {
        const char* name;
        std::function<QString(L10nKind)> text;
    } eitherKind[] = {
        {"ledger.appliedTo", one(texts::ledger::appliedTo)},
        {"ledger.creditsClosed", count(texts::ledger::creditsClosed)},
        {"ledger.allToAdvance", one(texts::ledger::allToAdvance)},
        {"ledger.amountLocked", one(texts::ledger::amountLocked)},
        {"ledger.lastCredit", one(texts::ledger::lastCredit)},
        {"errors.debtAmountLocked", one(texts::errors::debtAmountLocked)},
        {"errors.debtHasPayments", one(texts::errors::debtHasPayments)},
        {"errors.debtAlreadyCancelled", one(texts::errors::debtAlreadyCancelled)},
        {"reports.stCredit", one(texts::reports::stCredit)},
        {"reports.colLastCredit", one(texts::reports::colLastCredit)},
        {"reports.creditGiven", one(texts::reports::creditGiven)},
        {"reports.noOverdue", one(texts::reports::noOverdue)},
        {"reports.emptyText", one(texts::reports::emptyText)},
        {"reports.exportShareText", one(texts::reports::exportShareText)},
        {"reminders.emptyMessage", one(texts::reminders::emptyMessage)},
        {"reminders.channelDescription", one(texts::reminders::channelDescription)},
        {"audit.debtAnyKind", one(texts::audit::debtAnyKind)},
        {"staff.roleNote", one(texts::staff::roleNote)},
        {"onboarding.page1Body", one(texts::onboarding::page1Body)},
    };
    // For each language, the word that fits both kinds and the word kept for goods. Both are
    // matched as parts of words, so "долга" and "долгов" satisfy "долг".
    const struct {
        L10nKind kind;
        const char* neutral;
        const char* goods;
    } languages[] = {
        {L10nKind::uz, "qarz", "nasiya"},
        {L10nKind::ru, "долг", "товар"},
        {L10nKind::en, "debt", "credit"},
    };
    for (const auto& language : languages) {
        const QString neutral = QString::fromUtf8(language.neutral);
        const QString goods = QString::fromUtf8(language.goods);
        for (const auto& entry : eitherKind) {
            const QString text = entry.text(language.kind);
            EXPECT_FALSE(text.contains(goods, Qt::CaseInsensitive)) << entry.name << ": " << text.toStdString();
            EXPECT_TRUE(text.contains(neutral, Qt::CaseInsensitive)) << entry.name << ": " << text.toStdString();
        }
        // Texts about a loan alone are held to the ban on the goods word but need not contain the
        // neutral one, as they may use the loan's own word.
        for (const L10nText* loan : {&texts::ledger::kindLoan, &texts::ledger::newLoan, &texts::ledger::loanSaved,
                                     &texts::ledger::loanCancelled, &texts::ledger::noPaymentsOnLoan,
                                     &texts::audit::debtLoan, &texts::reports::kindQarz}) {
            EXPECT_FALSE(loan->in(language.kind).contains(goods, Qt::CaseInsensitive))
                << loan->in(language.kind).toStdString();
        }
    }
}

TEST(L10nCatalogue, everyAreaFileIsChecked) {
    // An area file left out of kAreas would go unchecked; its name must be here.
    QSet<QString> checked;
    // Gathers the names the areas give themselves, which are compared with the file names below.
    for (const L10nArea* area : kAreas) checked.insert(QString::fromUtf8(area->name.data(), area->name.size()));
    // The folder is read from the source tree when the test runs, so a newly added file is noticed
    // even though nothing here includes it.
    const QDir folder(QStringLiteral(BORVIK_SOURCE_DIR "/src/l10n/texts"));
    const QStringList files = folder.entryList({QStringLiteral("*_texts.h")}, QDir::Files);
    // A wrong path gives an empty list, and the loop below would then pass without comparing
    // anything.
    ASSERT_FALSE(files.isEmpty()) << qPrintable(folder.path());
    for (const QString& file : files) {
        // Cuts the eight characters of "_texts.h" off the end: "ledger_texts.h" becomes "ledger".
        // An area's name therefore has to equal its file name without that ending.
        const QString area = file.chopped(int(qstrlen("_texts.h")));
        EXPECT_TRUE(checked.contains(area)) << qPrintable(file) << " is not listed in kAreas";
    }
}

TEST(L10nCatalogue, noCodeOutsideTheCatalogueChoosesTextsByLanguage) {
    // A switch over the languages outside l10n/ holds texts the checks above
    // never see; such texts belong in an area file.
    static const QRegularExpression languageCase(QStringLiteral(R"(case\s+L10nKind::)"));
    const QString root = QStringLiteral(BORVIK_SOURCE_DIR "/src");
    // Paths are gathered and reported together, so one run names all the files to change instead
    // of stopping at the first.
    QStringList offenders;
    for (QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        // The slash after l10n matters: without it a sibling folder whose name merely starts with
        // "l10n" would be skipped too.
        if (path.startsWith(root + QStringLiteral("/l10n/"))) continue;
        QFile file(path);
        // A file that cannot be read ends the test as a failure; otherwise its empty content would
        // look like a file with no match.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        // The reported path starts after the root and its slash, as in "features/x.cpp".
        if (languageCase.match(QString::fromUtf8(file.readAll())).hasMatch()) offenders << path.mid(root.size() + 1);
    }
    EXPECT_TRUE(offenders.isEmpty()) << qPrintable(offenders.join(QStringLiteral(", ")));
}

// Two areas with one name would give the same label to different entries, and a failure message
// could no longer tell them apart.
TEST(L10nCatalogue, areaNamesAreUnique) {
    QSet<QString> names;
    for (const L10nArea* area : kAreas) {
        const QString name = QString::fromUtf8(area->name.data(), area->name.size());
        // The lookup has to come before the insert, or each name would find itself.
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    }
}

TEST(L10nCatalogue, textsFollowTheActiveLanguageAndAnnounceTheChange) {
    // The spy must be connected before the first switch, or that signal would be missed in the
    // count at the end.
    QSignalSpy spy(AppL10n::notifier(), &L10nNotifier::changed);
    AppL10n::setActive(L10nKind::ru);
    // Called without a language, a text uses the active one at the moment of the call, so the same
    // expression gives Uzbek after the switch below.
    EXPECT_EQ(texts::shared::cancel(), QStringLiteral("Отмена"));
    EXPECT_EQ(AppL10n::of().crashTitle(), QStringLiteral("Произошла ошибка"));
    AppL10n::setActive(L10nKind::ru);  // no change, no signal
    AppL10n::setActive(L10nKind::uz);
    EXPECT_EQ(texts::shared::cancel(), QStringLiteral("Bekor qilish"));
    EXPECT_EQ(texts::shared::daysOverdue(3), QStringLiteral("3 kun kechikkan"));
    // One signal for the change to Russian and one for the change to Uzbek. The count holds only
    // if the language was not Russian when the test began, since setting the same language again
    // sends nothing.
    EXPECT_EQ(spy.count(), 2);
}

TEST(L10nCatalogue, statementPageLabelIsTheSameInEveryLanguage) {
    for (const L10nKind kind : {L10nKind::en, L10nKind::ru, L10nKind::uz}) {
        // The language is handed to the object here, so the check runs without switching the
        // active one.
        EXPECT_EQ(AppL10n(kind).statementPageOf(2, 5), QStringLiteral("2 / 5"));
    }
}

// Which form a count takes: a row per count, a column per language.
TEST(L10nPlural, pluralFormPerLanguage) {
    using enum PluralForm;
    // A count with the form expected in each of the three languages.
    struct Case {
        qint64 count;
        PluralForm en, ru, uz;
    };
    // Russian goes by the last digit unless the last two are 11 to 14: 22 is "few" but 112 is
    // "many", and 104 is "few" because it ends in 04. Negative counts go by their size, so -22
    // acts like 22. The smallest qint64 has no positive counterpart in that type, so plain
    // negation would overflow; it ends in 08 and is "many".
    const Case cases[] = {
        {1, one, one, one},         {2, other, few, one},       {5, other, many, one},
        {11, other, many, one},     {12, other, many, one},     {14, other, many, one},
        {21, other, one, one},      {22, other, few, one},      {25, other, many, one},
        {111, other, many, one},    {112, other, many, one},    {104, other, few, one},
        {1001, other, one, one},    {0, other, many, one},      {-1, one, one, one},
        {-22, other, few, one},     {std::numeric_limits<qint64>::min(), other, many, one},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pluralForm(L10nKind::en, c.count), c.en) << c.count << " in English";
        EXPECT_EQ(pluralForm(L10nKind::ru, c.count), c.ru) << c.count << " in Russian";
        EXPECT_EQ(pluralForm(L10nKind::uz, c.count), c.uz) << c.count << " in Uzbek";
    }
}

TEST(L10nPlural, countSentencePicksItsFormAndFillsTheCount) {
    // The expected text is kept as UTF-8 bytes and turned into a QString for the comparison.
    struct Case {
        L10nKind kind;
        qint64 count;
        const char* text;
    };
    const Case cases[] = {
        {L10nKind::en, 1, "1 debtor"},      {L10nKind::en, 0, "0 debtors"},      {L10nKind::en, 21, "21 debtors"},
        {L10nKind::ru, 1, "1 должник"},     {L10nKind::ru, 3, "3 должника"},     {L10nKind::ru, 11, "11 должников"},
        {L10nKind::ru, 21, "21 должник"},   {L10nKind::ru, 112, "112 должников"}, {L10nKind::uz, 1, "1 ta qarzdor"},
        {L10nKind::uz, 25, "25 ta qarzdor"},
        // Long counts are grouped by three, as amounts are.
        {L10nKind::uz, 28601, "28 601 ta qarzdor"}, {L10nKind::en, 10000, "10 000 debtors"},
        {L10nKind::ru, 1000001, "1 000 001 должник"}, {L10nKind::en, 999, "999 debtors"},
    };
    for (const Case& c : cases) {
        // The same sentence is asked for in two ways, from the plural itself and through an
        // AppL10n object, and both must pick the same form and group the digits alike.
        EXPECT_EQ(texts::reports::debtorCount.in(c.kind, c.count), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(AppL10n(c.kind)(texts::reports::debtorCount, c.count), QString::fromUtf8(c.text)) << c.text;
    }
    AppL10n::setActive(L10nKind::ru);
    // The third way takes the language from the active setting. 22 ends in 2 and not in 12, so
    // Russian uses its "few" form; Uzbek keeps one wording.
    EXPECT_EQ(texts::reports::debtorCount(22), QStringLiteral("22 должника"));
    AppL10n::setActive(L10nKind::uz);
    EXPECT_EQ(texts::reports::debtorCount(22), QStringLiteral("22 ta qarzdor"));
}

TEST(L10nPlural, aCountSentenceKeepsItsOtherPlaceholdersForArg) {
    // The count goes in by its own mark, so %1 stays for QString::arg wherever
    // a language puts it, before the count or after it.
    constexpr L10nPlural files{"%n file in %1", "%n files in %1", "%n файл в %1", "%n файла в %1", "%n файлов в %1",
                               "%1 da %n ta fayl"};
    // The count is filled in first and arg then replaces %1 in the result. 1 picks the English
    // singular, 24 the Russian "few" form, and the Uzbek sentence has the folder before the count.
    EXPECT_EQ(files.in(L10nKind::en, 1).arg(QStringLiteral("Docs")), QStringLiteral("1 file in Docs"));
    EXPECT_EQ(files.in(L10nKind::ru, 24).arg(QStringLiteral("Docs")), QStringLiteral("24 файла в Docs"));
    EXPECT_EQ(files.in(L10nKind::uz, 3).arg(QStringLiteral("Docs")), QStringLiteral("Docs da 3 ta fayl"));
}

// One row of the language choice: the stored choice, where nullopt means none was made, the
// system's locale name, and the language that should be shown.
struct ResolveCase {
    const char* name;
    std::optional<QString> chosen;
    QString system;
    L10nKind expected;
};

// A stored choice outranks the system. One that is not supported leads to Uzbek and not on to the
// system's language: "fr" on a ru_RU system gives Uzbek. Only the language part of a name counts,
// with either separator and in either letter case, so ru_KZ gives Russian and "RU" does too.
TEST(L10nResolve, picksTheShownLanguage) {
    const ResolveCase cases[] = {
        {"german system, no choice", std::nullopt, QStringLiteral("de_DE"), L10nKind::uz},
        {"russian as used in Kazakhstan", std::nullopt, QStringLiteral("ru_KZ"), L10nKind::ru},
        {"english chosen on a russian system", QStringLiteral("en"), QStringLiteral("ru_RU"), L10nKind::en},
        {"unsupported stored choice", QStringLiteral("fr"), QStringLiteral("ru_RU"), L10nKind::uz},
        {"empty choice follows the system", QStringLiteral(""), QStringLiteral("en_US"), L10nKind::en},
        {"uzbek with a script part", std::nullopt, QStringLiteral("uz-Latn-UZ"), L10nKind::uz},
        {"upper-case code", QStringLiteral("RU"), QStringLiteral("en_US"), L10nKind::ru},
        {"C locale", std::nullopt, QStringLiteral("C"), L10nKind::uz},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolveL10nKind(c.chosen, c.system), c.expected) << c.name;
    }
}

// Here the answer is a language code and not an L10nKind, and no system locale takes part. "iw" is
// the old code for Hebrew: it is turned into "he", which is still not a language of the app, so
// the result is Uzbek.
TEST(L10nResolve, resolveLocaleFallsBackToUzbek) {
    EXPECT_EQ(resolveLocale(std::nullopt), QStringLiteral("uz"));
    EXPECT_EQ(resolveLocale(QStringLiteral("ru-RU")), QStringLiteral("ru"));
    EXPECT_EQ(resolveLocale(QStringLiteral("iw")), QStringLiteral("uz"));
    EXPECT_EQ(canonicalLanguageCode(QStringLiteral("iw_IL")), QStringLiteral("he"));
}

// Unlike the resolving functions, the lookup has no fallback: it throws for a locale it does not
// support.
TEST(L10nResolve, lookupRejectsAnUnsupportedLocaleByName) {
    EXPECT_EQ(lookupAppL10n(QStringLiteral("en_GB")).kind(), L10nKind::en);
    // The exception is caught by hand because its message is checked as well. If nothing is
    // thrown, FAIL ends the test.
    try {
        lookupAppL10n(QStringLiteral("de_DE"));
        FAIL() << "expected a failure";
    } catch (const std::invalid_argument& e) {
        // The message must repeat the locale as it was passed, region included, so "de" alone
        // would not do.
        EXPECT_NE(std::string(e.what()).find("de_DE"), std::string::npos);
    }
}

}  // namespace
}  // namespace borvik
