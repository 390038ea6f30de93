#pragma once

#include "l10n/l10n_kind.h"
#include "l10n/l10n_text.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace borvik {

// Tells the screens that the active language changed; they re-read their
// texts in place, keeping their state.
class L10nNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
};

// The text catalogue of one language. Immutable: it holds nothing but its
// language. Exactly one catalogue is active at a time (`of()`); switching it
// emits `notifier()->changed()` and posts QEvent::LanguageChange to the
// application, so widgets may listen either way.
// @code
//   AppL10n::setActive(L10nKind::ru);
//   QString t = AppL10n::of().text(texts::shared::cancel);
//   connect(AppL10n::notifier(), &L10nNotifier::changed, this, &MyScreen::retranslate);
// @endcode
class AppL10n {
public:
    explicit constexpr AppL10n(L10nKind kind) : m_kind(kind) {}

    L10nKind kind() const { return m_kind; }
    // "uz", "ru" or "en".
    QString localeName() const;

    QString text(const L10nText& t) const { return t.in(m_kind); }
    QString operator()(const L10nText& t) const { return t.in(m_kind); }
    // The form of a count sentence that `count` takes, the count filled in.
    QString text(const L10nPlural& t, qint64 count) const { return t.in(m_kind, count); }
    QString operator()(const L10nPlural& t, qint64 count) const { return t.in(m_kind, count); }

    QString crashTitle() const;
    QString crashBody() const;
    // "2 / 5" in every language.
    QString statementPageOf(int page, int pages) const;

    // The active catalogue; Uzbek until something else is chosen.
    static const AppL10n& of();
    // Also makes the language Qt's default locale, so standard controls follow.
    static void setActive(L10nKind kind);
    static L10nNotifier* notifier();

private:
    L10nKind m_kind;
};

// The language code of a locale name such as "ru_KZ", "ru-KZ" or "uz-Latn",
// lower-cased, with deprecated codes mapped to their current ones ("iw" to
// "he"). Empty for an empty name.
QString canonicalLanguageCode(const QString& localeName);

// The catalogue of a locale by its language code; country and script are
// ignored. Throws std::invalid_argument naming the locale when the language
// is none of "en", "ru", "uz".
AppL10n lookupAppL10n(const QString& localeName);

// The supported locales in resolution order.
QStringList supportedLocales();

// The locale the application shows: the first supported locale with the
// requested one's language, else "uz" (also when nothing is requested).
QString resolveLocale(const std::optional<QString>& requested,
                      const QStringList& supported = supportedLocales());

// resolveLocale over the chosen locale, else the operating system's, as a kind.
L10nKind resolveL10nKind(const std::optional<QString>& chosen, const QString& systemLocaleName);

}  // namespace borvik
