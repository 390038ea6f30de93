#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// A text of Qt's standard line-edit context menu.
QString qtUndo() { return QCoreApplication::translate("QLineEdit", "&Undo"); }

TEST(QtTranslations, followTheLanguageAndSwitchLive) {
    struct Case {
        const char* what;
        L10nKind kind;
        bool installed;
        bool english;
    };
    const Case cases[] = {
        {"Russian loads Qt's Russian texts", L10nKind::ru, true, false},
        {"Uzbek has no Qt translation: English stays", L10nKind::uz, false, true},
        {"back to Russian", L10nKind::ru, true, false},
        {"English replaces the Russian one", L10nKind::en, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(installQtTranslations(c.kind), c.installed) << c.what;
        EXPECT_EQ(qtUndo() == QStringLiteral("&Undo"), c.english) << c.what << ": " << qtUndo().toStdString();
    }
    installQtTranslations(L10nKind::uz);
}

TEST(QtTranslations, aMissingFolderLeavesQtInEnglish) {
    installQtTranslations(L10nKind::ru);
    QTemporaryDir empty;
    EXPECT_FALSE(installQtTranslations(L10nKind::ru, empty.path()));
    EXPECT_EQ(qtUndo(), QStringLiteral("&Undo"));
}

}  // namespace
}  // namespace borvik
