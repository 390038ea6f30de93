/*
 * Switches Qt's own texts between the three languages and reads them back through
 * QCoreApplication::translate. What is installed belongs to the whole program and outlasts a test,
 * so each test installs a language before it looks.
 */
#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// A text of Qt's standard line-edit context menu.
QString qtUndo() { return QCoreApplication::translate("QLineEdit", "&Undo"); }

TEST(QtTranslations, followTheLanguageAndSwitchLive) {
    // The expected return value, and whether Qt's undo text is still English afterwards. Uzbek has
    // both true: something is installed, but it does not cover this text.
    struct Case {
        const char* what;
        L10nKind kind;
        bool installed;
        bool english;
    };
    // The order matters, as each row starts from what the last one left. Uzbek after Russian shows
    // that the Russian texts are taken out again.
    const Case cases[] = {
        {"Russian loads Qt's Russian texts", L10nKind::ru, true, false},
        {"Uzbek: the app's own dialog texts; the rest of Qt stays English", L10nKind::uz, true, true},
        {"back to Russian", L10nKind::ru, true, false},
        {"English replaces the Russian one", L10nKind::en, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(installQtTranslations(c.kind), c.installed) << c.what;
        // translate gives back the source text when no translation is found, so an unchanged
        // "&Undo" means English.
        EXPECT_EQ(qtUndo() == QStringLiteral("&Undo"), c.english) << c.what << ": " << qtUndo().toStdString();
    }
    installQtTranslations(L10nKind::uz);
}

// Qt ships no Uzbek, so the file dialog and the message boxes' buttons stayed
// English in an Uzbek app.
TEST(QtTranslations, theDialogsTheAppOpensSpeakUzbek) {
    // Context and source together are the lookup key and must match Qt's strings exactly, with
    // "&", %1 and line break.
    const struct {
        const char* context;
        const char* source;
        const char* uz;
    } cases[] = {
        {"QPlatformTheme", "Cancel", "Bekor qilish"},
        {"QPlatformTheme", "&Yes", "&Ha"},
        {"QFileDialog", "File &name:", "Fayl &nomi:"},
        {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 allaqachon bor.\nUning o'rniga yozilsinmi?"},
        {"QFileSystemModel", "Date Modified", "O'zgartirilgan sana"},
        {"QFileSystemModel", "Computer", "Kompyuter"},
        {"QAbstractFileIconProvider", "Folder", "Papka"},  // the file list's kind column
    };
    installQtTranslations(L10nKind::uz);
    for (const auto& c : cases) {
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.uz)) << c.source;
    }
    // The same word under another context stays English.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Cancel"), QStringLiteral("Cancel"))
        << "only the dialogs' contexts are ours";
    // Moving on from Uzbek shows that the app's own dialog texts give way to Qt's.
    installQtTranslations(L10nKind::ru);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена")) << "Qt's own Russian";
    installQtTranslations(L10nKind::en);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    installQtTranslations(L10nKind::uz);
}

TEST(QtTranslations, aMissingFolderLeavesQtInEnglish) {
    // Russian is installed first, so the test also shows that a failed load does not leave the
    // previous language in place.
    installQtTranslations(L10nKind::ru);
    QTemporaryDir empty;
    EXPECT_FALSE(installQtTranslations(L10nKind::ru, empty.path()));
    EXPECT_EQ(qtUndo(), QStringLiteral("&Undo"));
}

}  // namespace
}  // namespace borvik
