#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace borvik {

namespace {

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool installQtTranslations(L10nKind kind, const QString& folder) {
    if (auto& previous = installed()) {
        QCoreApplication::removeTranslator(previous.get());
        previous.reset();
    }
    const char* code = kind == L10nKind::ru ? "ru" : kind == L10nKind::en ? "en" : "uz";
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(code), from)) return false;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

}  // namespace borvik
