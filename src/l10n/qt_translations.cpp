/*
 * Keeps at most one translator for Qt's own texts installed, matching the catalogue's language.
 * installQtTranslations first removes the previous translator, then installs either a file loaded
 * from Qt's translations or, for Uzbek, an in-memory table built from the dialogs area. The
 * translator is owned here, because QCoreApplication only keeps a pointer to it.
 */
#include "l10n/qt_translations.h"

#include "l10n/texts/dialogs_texts.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>
#include <memory>

namespace borvik {

namespace {

std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Qt ships no Uzbek: the texts of the dialogs the app opens come from the
// app's own catalogue instead, found by Qt's English source text.
class CatalogueQtTranslator : public QTranslator {
public:
    CatalogueQtTranslator() {
        for (const L10nEntry& entry : texts::dialogs::entries) {
            // Count sentences have a null text and are skipped. The English text is the key, so it
            // must equal Qt's source string exactly, and of two entries with the same English the
            // later one wins.
            if (entry.text) m_texts.insert(entry.text->in(L10nKind::en), entry.text->in(L10nKind::uz));
        }
    }

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // A null string tells Qt that this translator has no answer, so the source text is shown;
        // the lookup below gives the same for an unknown source.
        if (!context || !source || !isDialogContext(context)) return {};
        return m_texts.value(QString::fromUtf8(source));
    }
    // The base class judges by a loaded file, which this translator never has; Qt asks this on
    // installation before it announces a language change.
    bool isEmpty() const override { return m_texts.isEmpty(); }

private:
    static bool isDialogContext(const char* context) {
        for (const char* dialog : {"QPlatformTheme", "QDialogButtonBox", "QMessageBox", "QFileDialog",
                                   "QFileSystemModel", "QAbstractFileIconProvider"}) {
            if (std::strcmp(context, dialog) == 0) return true;
        }
        return false;
    }
    QHash<QString, QString> m_texts;
};

}  // namespace

bool installQtTranslations(L10nKind kind, const QString& folder) {
    if (auto& previous = installed()) {
        // Unregistered before it is destroyed, so Qt never holds a dangling pointer. `previous`
        // refers to the static itself, so the reset empties the slot.
        QCoreApplication::removeTranslator(previous.get());
        previous.reset();
    }
    if (kind == L10nKind::uz) {
        installed() = std::make_unique<CatalogueQtTranslator>();
        QCoreApplication::installTranslator(installed().get());
        return true;
    }
    const char* code = kind == L10nKind::ru ? "ru" : "en";
    auto translator = std::make_unique<QTranslator>();
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // On failure the earlier translator is already gone, so Qt's texts fall back to their English
    // source.
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(code), from)) return false;
    QCoreApplication::installTranslator(translator.get());
    // Moving the unique_ptr leaves the object at the same address, so the pointer just given to Qt
    // stays valid.
    installed() = std::move(translator);
    return true;
}

}  // namespace borvik
