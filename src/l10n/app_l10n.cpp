/*
 * Keeps the one active language of the process and turns locale names into one of the three
 * catalogue kinds. Texts called without a language read the active catalogue through
 * AppL10n::of(), so the same call gives another string after setActive. Locale names pass through
 * canonicalLanguageCode before any comparison, which lets resolveLocale fall back to Uzbek while
 * lookupAppL10n throws for a language it does not have.
 */
#include "l10n/app_l10n.h"

#include "l10n/texts/common_texts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include <stdexcept>

namespace borvik {

namespace {

AppL10n& activeCatalogue() {
    // One object is reused for every language: setActive assigns to it, so a reference obtained
    // from of() shows the new language after a switch.
    static AppL10n active{L10nKind::uz};
    return active;
}

// Language codes that ISO 639 renamed; a locale may still carry the old one.
QString mapDeprecatedCode(const QString& code) {
    static const QHash<QString, QString> renamed{
        {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("no"), QStringLiteral("nb")},
        {QStringLiteral("tl"), QStringLiteral("fil")}, {QStringLiteral("sh"), QStringLiteral("sr")},
    };
    // A code that was not renamed, the empty one included, comes back unchanged.
    return renamed.value(code, code);
}

std::optional<L10nKind> kindOfCode(const QString& code) {
    if (code == QLatin1String("en")) return L10nKind::en;
    if (code == QLatin1String("ru")) return L10nKind::ru;
    if (code == QLatin1String("uz")) return L10nKind::uz;
    return std::nullopt;
}

}  // namespace

QString L10nText::operator()() const { return in(AppL10n::of().kind()); }
QString L10nPlural::operator()(qint64 count) const { return in(AppL10n::of().kind(), count); }

QString AppL10n::localeName() const {
    switch (m_kind) {
    case L10nKind::en: return QStringLiteral("en");
    case L10nKind::ru: return QStringLiteral("ru");
    case L10nKind::uz: break;
    }
    return QStringLiteral("uz");
}

QString AppL10n::crashTitle() const { return text(texts::common::crashTitle); }
QString AppL10n::crashBody() const { return text(texts::common::crashBody); }

QString AppL10n::statementPageOf(int page, int pages) const {
    return QStringLiteral("%1 / %2").arg(page).arg(pages);
}

const AppL10n& AppL10n::of() { return activeCatalogue(); }

void AppL10n::setActive(L10nKind kind) {
    // Qt's own controls (calendar pop-ups, date editors) follow the same language.
    QLocale::setDefault(QLocale(AppL10n{kind}.localeName()));
    // Checked only after the default locale is set: the catalogue starts as Uzbek, so a first call
    // with uz returns here but must still move Qt's locale off the system's.
    if (activeCatalogue().kind() == kind) return;
    // Replaced before anyone is told, because directly connected slots run inside the emit and
    // read their texts through of().
    activeCatalogue() = AppL10n{kind};
    Q_EMIT notifier()->changed();
    if (auto* app = QCoreApplication::instance()) {
        // Qt's event queue takes ownership of the event and delivers it later from the event loop,
        // so these listeners react after those of changed().
        QCoreApplication::postEvent(app, new QEvent(QEvent::LanguageChange));
    }
}

L10nNotifier* AppL10n::notifier() {
    static L10nNotifier* instance = new L10nNotifier;  // lives for the process
    return instance;
}

QString canonicalLanguageCode(const QString& localeName) {
    const QString trimmed = localeName.trimmed();
    qsizetype end = 0;
    // Stops at the first separator of any kind: "ru_RU.UTF-8" ends at index 2 and gives "ru",
    // "iw-IL" gives "iw" and then "he". Without a separator the whole name is the code.
    while (end < trimmed.size() && trimmed.at(end) != QLatin1Char('_') && trimmed.at(end) != QLatin1Char('-')
           && trimmed.at(end) != QLatin1Char('.') && trimmed.at(end) != QLatin1Char('@')) {
        ++end;
    }
    return mapDeprecatedCode(trimmed.left(end).toLower());
}

AppL10n lookupAppL10n(const QString& localeName) {
    if (const auto kind = kindOfCode(canonicalLanguageCode(localeName))) return AppL10n{*kind};
    throw std::invalid_argument("AppL10n has no catalogue for the unsupported locale \""
                                + localeName.toStdString() + "\"");
}

QStringList supportedLocales() {
    return {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("uz")};
}

QString resolveLocale(const std::optional<QString>& requested, const QStringList& supported) {
    const QString fallback = QStringLiteral("uz");
    if (!requested) return fallback;
    const QString code = canonicalLanguageCode(*requested);
    for (const QString& candidate : supported) {
        // Both sides are canonicalised, but the candidate is returned as the list spells it.
        if (canonicalLanguageCode(candidate) == code) return candidate;
    }
    return fallback;
}

L10nKind resolveL10nKind(const std::optional<QString>& chosen, const QString& systemLocaleName) {
    // An empty choice means "follow the operating system", like no choice.
    const bool hasChoice = chosen && !chosen->isEmpty();
    // A chosen language without a catalogue does not fall through to the system's: chosen "de"
    // with system "ru_RU" gives "uz".
    const QString locale = resolveLocale(hasChoice ? chosen : std::optional<QString>(systemLocaleName));
    // Cannot throw here, since the default supported list and its fallback hold only codes that
    // kindOfCode knows.
    return lookupAppL10n(locale).kind();
}

}  // namespace borvik

#include "moc_app_l10n.cpp"
