/*
 * Builds the Settings page from the fixed list kRows, in which the page's own rows alternate with
 * places for rows registered by other features. The builders create the widgets mostly without
 * text; retranslate() then writes the texts and ends in refresh(), which copies the providers'
 * states into the controls. A click goes the other way: it sets a provider, whose change calls
 * refresh() again. Texts and choices are matched by position, so the order in which the builders
 * append to m_headings, m_languages, m_themes and m_money must agree with the arrays in
 * retranslate() and refresh().
 */
#include "features/settings/presentation/settings_screen.h"

#include "core/utils/async_step.h"
#include "features/settings/about_extensions.h"

#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "features/settings/desktop_providers.h"
#include "features/settings/presentation/logout_flow.h"
#include "features/settings/presentation/shop_form_sheet.h"
#include "features/settings/settings_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/settings_texts.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/page_scaffold.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace borvik {

namespace {

// One entry of the page's own list: a row it builds itself, or the place of
// the rows other features registered for that section.
struct SettingsEntry {
    // Null for a registered place, whose rows bring their own names.
    const char* name;
    // Called on the page being built; null for a registered place, so section must be tested
    // first.
    QWidget* (SettingsScreen::*build)();
    // Empty marks one of the page's own rows; a value asks the registry for that section's rows.
    std::optional<SettingsSection> section;
};

constexpr SettingsEntry own(const char* name, QWidget* (SettingsScreen::*build)()) { return {name, build, {}}; }
constexpr SettingsEntry registered(SettingsSection section) { return {nullptr, nullptr, section}; }

// The Settings list, top to bottom.
const SettingsEntry kRows[] = {
    own("account", &SettingsScreen::buildAccount),
    own("divider", &SettingsScreen::buildDivider),
    own("language", &SettingsScreen::buildLanguage),
    own("divider", &SettingsScreen::buildDivider),
    own("appearance", &SettingsScreen::buildAppearance),
    own("divider", &SettingsScreen::buildDivider),
    own("moneyFormat", &SettingsScreen::buildMoneyFormat),
    own("divider", &SettingsScreen::buildDivider),
    registered(SettingsSection::sync),
    own("divider", &SettingsScreen::buildDivider),
    registered(SettingsSection::reminders),
    own("divider", &SettingsScreen::buildDivider),
    own("desktop", &SettingsScreen::buildDesktop),
    registered(SettingsSection::desktop),
    own("divider", &SettingsScreen::buildDivider),
    registered(SettingsSection::protection),
    own("about", &SettingsScreen::buildAbout),
    own("divider", &SettingsScreen::buildDivider),
    own("logOut", &SettingsScreen::buildLogOut),
    registered(SettingsSection::account),
    own("space", &SettingsScreen::buildSpace),
};

// Adds an indented radio button without text to the column. The group makes the choices exclusive,
// and retranslate() writes the labels later.
QRadioButton* radioRow(QVBoxLayout* column, QButtonGroup* group, QWidget* parent) {
    auto* radio = new QRadioButton(parent);
    radio->setContentsMargins(0, 0, 0, 0);
    radio->setMinimumHeight(40);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(radio);
    column->addLayout(row);
    group->addButton(radio);
    return radio;
}

// Returns an empty box and hands its layout back through column, which the caller may leave
// uninitialised. The builders pass no parent; place() puts the box into the list.
QWidget* section(QVBoxLayout*& column, QWidget* parent) {
    auto* box = new QWidget(parent);
    column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 4);
    column->setSpacing(0);
    return box;
}

// Copies the session out of the provider. A read that throws becomes an empty optional, so callers
// need only one test for "nobody signed in".
std::optional<Session> sessionOf(ProviderContainer& container) {
    try {
        return *container.read(currentSessionProvider);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

// The order matters: the rows must exist before retranslate() fills them, and registered builders
// run here, in their place among the page's own rows.
SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    QVBoxLayout* outer = setUpPage(this, QStringLiteral("settingsScreen"));
    outer->addWidget(makeAppBar(m_title, nullptr, this));
    auto* list = new QWidget;
    m_column = new QVBoxLayout(list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    auto place = [&](const char* name, QWidget* widget) {
        // A builder may decline its row by returning null, as buildAccount() does without a
        // session; such a row is missing from m_rowNames too.
        if (!widget) return;
        widget->setProperty("settingsRow", QString::fromLatin1(name));
        widget->setParent(list);
        m_column->addWidget(widget);
        // Names are kept in display order and may repeat: "divider" occurs several times.
        m_rowNames << QString::fromLatin1(name);
    };
    const auto features = m_container.read(featureRegistryProvider);
    for (const SettingsEntry& entry : kRows) {
        if (!entry.section) {
            place(entry.name, (this->*entry.build)());
            continue;
        }
        // A section nobody registered for adds no rows, but the dividers around it in kRows are
        // still placed.
        for (const SettingsRow& row : features->settingsRows(*entry.section)) {
            place(row.name, row.build(m_container));
        }
    }
    m_column->addStretch(1);
    outer->addWidget(makeScrollBody(list, this), 1);

    // The holders have different types, so they are listed by their common base. A change in one
    // of them refreshes the whole page.
    for (const ProviderBase* holder : std::initializer_list<const ProviderBase*>{
             &localeProvider, &themeModeProvider, &moneyTiyinProvider, &closeToTrayProvider, &autoStartProvider,
             &currentSessionProvider}) {
        m_container.listen(*holder, this, [this] { refresh(); });
    }
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &SettingsScreen::retranslate);
    // Writes the first texts and, through refresh(), the first values; until then the headings and
    // radio buttons are blank.
    retranslate();
}

QStringList SettingsScreen::rowNames() const { return m_rowNames; }

QWidget* SettingsScreen::buildDivider() { return makeFrameDivider(); }

QWidget* SettingsScreen::buildSpace() {
    auto* space = new QWidget;
    space->setFixedHeight(24);
    return space;
}

// Decided once, while the page is built: refresh() updates an existing account row but never adds
// one.
QWidget* SettingsScreen::buildAccount() {
    const std::optional<Session> session = sessionOf(m_container);
    if (!session) return nullptr;
    m_account = new FrameTile(std::nullopt, session->user.fullName);
    m_account->setObjectName(QStringLiteral("accountTile"));
    m_account->setLeading(new CustomerAvatar(session->user.fullName, 22));
    m_account->setSubtitle(session->shop.name);
    return m_account;
}

QWidget* SettingsScreen::buildLanguage() {
    QVBoxLayout* column;
    QWidget* box = section(column, nullptr);
    // The first heading added; retranslate() gives titles by position, so moving this row in kRows
    // means reordering titles[] as well.
    m_headings << makeFrameHeading(QString(), box);
    column->addWidget(m_headings.last());
    auto* group = new QButtonGroup(box);
    // Same order as languages[] in retranslate(). The last entry, with no code, stands for
    // following the system.
    const std::optional<QString> codes[] = {QStringLiteral("uz"), QStringLiteral("ru"), QStringLiteral("en"),
                                            std::nullopt};
    for (const auto& code : codes) {
        QRadioButton* radio = radioRow(column, group, box);
        // The property stores "system" for the missing code, so that refresh() can compare plain
        // strings.
        radio->setProperty("code", code.value_or(QStringLiteral("system")));
        // clicked comes from the user's action and not from setChecked(), so refresh() can set the
        // buttons without writing the preference back.
        connect(radio, &QRadioButton::clicked, this, guarded(QStringLiteral("language"), [this, code] {
                    m_container.read(localeProvider)->set(code);
                }));
        m_languages << radio;
    }
    return box;
}

QWidget* SettingsScreen::buildAppearance() {
    QVBoxLayout* column;
    QWidget* box = section(column, nullptr);
    m_headings << makeFrameHeading(QString(), box);
    column->addWidget(m_headings.last());
    auto* group = new QButtonGroup(box);
    // This order is repeated in themes[] in retranslate() and modes[] in refresh(); change all
    // three together.
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark, ThemeMode::system}) {
        QRadioButton* radio = radioRow(column, group, box);
        connect(radio, &QRadioButton::clicked, this, guarded(QStringLiteral("theme"), [this, mode] {
                    m_container.read(themeModeProvider)->set(mode);
                }));
        m_themes << radio;
    }
    return box;
}

QWidget* SettingsScreen::buildMoneyFormat() {
    QVBoxLayout* column;
    QWidget* box = section(column, nullptr);
    m_headings << makeFrameHeading(QString(), box);
    column->addWidget(m_headings.last());
    auto* group = new QButtonGroup(box);
    // false comes first, so button 0 means tiyin when present and button 1 always; refresh() uses
    // the flag as the index.
    for (bool always : {false, true}) {
        QRadioButton* radio = radioRow(column, group, box);
        connect(radio, &QRadioButton::clicked, this, guarded(QStringLiteral("money format"), [this, always] {
                    m_container.read(moneyTiyinProvider)->set(always);
                }));
        m_money << radio;
    }
    return box;
}

// The two switches behave differently: autostart waits for the system entry to be changed, while
// close to tray is a plain preference.
QWidget* SettingsScreen::buildDesktop() {
    QVBoxLayout* column;
    QWidget* box = section(column, nullptr);
    m_headings << makeFrameHeading(QString(), box);
    column->addWidget(m_headings.last());
    m_autoStartTile = new FrameTile(FrameIcon::power, QString(), box);
    m_autoStart = new QCheckBox;
    m_autoStart->setObjectName(QStringLiteral("autoStartSwitch"));
    m_autoStartTile->setTrailing(m_autoStart);
    connect(m_autoStart, &QCheckBox::clicked, this, guarded(QStringLiteral("autostart"), [this](bool on) {
                // Shown as changed only once the entry was written.
                const QSignalBlocker block(m_autoStart);
                // Qt has flipped the box before clicked arrives. Ticking an empty box gives on =
                // true, so this sets it back to false; the refresh after set() ticks it if the
                // state became true, and leaves it empty if enable() returned false.
                m_autoStart->setChecked(!on);
                thenOn(m_container.read(autoStartProvider)->set(on), this, [this](bool) { refresh(); });
            }));
    m_trayTile = new FrameTile(FrameIcon::window, QString(), box);
    m_closeToTray = new QCheckBox;
    m_closeToTray->setObjectName(QStringLiteral("closeToTraySwitch"));
    m_trayTile->setTrailing(m_closeToTray);
    // Nothing is turned back here: the box keeps the clicked value, and a refresh shows the
    // provider's state.
    connect(m_closeToTray, &QCheckBox::clicked, this, guarded(QStringLiteral("close to tray"), [this](bool on) {
                m_container.read(closeToTrayProvider)->set(on);
            }));
    column->addWidget(m_autoStartTile);
    column->addWidget(m_trayTile);
    // This divider belongs to the box because kRows has none between this row and the desktop rows
    // of other features.
    column->addWidget(makeFrameDivider(box));
    return box;
}

QWidget* SettingsScreen::buildAbout() {
    m_about = new FrameTile(FrameIcon::info, QString());
    m_about->setChevron(true);
    m_about->setAction([this] { openAbout(); });
    return m_about;
}

QWidget* SettingsScreen::buildLogOut() {
    m_logOut = new FrameTile(FrameIcon::logOut, QString());
    m_logOut->setTone(FrameTile::Tone::error);
    // The returned future can be dropped: confirmLogout() does the asking and reports a failed
    // sign-out itself.
    m_logOut->setAction([this] { confirmLogout(this, m_container); });
    return m_logOut;
}

// Runs at the end of the constructor and on each language change. Rows are tested before use
// because a builder may not have made them.
void SettingsScreen::retranslate() {
    const QString titles[] = {texts::settings::language(), texts::settings::appearance(),
                              texts::settings::moneyFormat(), texts::settings::desktop()};
    // titles[] follows the order in which the language, appearance, money and desktop builders add
    // their headings; the limit of 4 keeps the index inside the array.
    for (int i = 0; i < m_headings.size() && i < 4; ++i) m_headings[i]->setText(titles[i]);
    m_title->setText(texts::settings::title());
    const QString languages[] = {texts::settings::uzbek(), texts::settings::russian(), texts::settings::english(),
                                 texts::settings::systemDefault()};
    // No upper limit is tested here: buildLanguage() adds four buttons for the four texts. A fifth
    // language needs an entry in both places.
    for (int i = 0; i < m_languages.size(); ++i) m_languages[i]->setText(languages[i]);
    const QString themes[] = {texts::settings::light(), texts::settings::dark(), texts::settings::systemDefault()};
    for (int i = 0; i < m_themes.size(); ++i) m_themes[i]->setText(themes[i]);
    const QString money[] = {texts::settings::tiyinWhenPresent(), texts::settings::alwaysTiyin()};
    for (int i = 0; i < m_money.size(); ++i) m_money[i]->setText(money[i]);
#if defined(Q_OS_WIN)
    if (m_autoStartTile) m_autoStartTile->setTitle(texts::settings::startWithWindows());
#else
    if (m_autoStartTile) m_autoStartTile->setTitle(texts::settings::startWithSystem());
#endif
    if (m_trayTile) {
        m_trayTile->setTitle(texts::settings::keepInTray());
        m_trayTile->setSubtitle(texts::settings::keepInTrayHint());
    }
    if (m_about) m_about->setTitle(texts::settings::about());
    if (m_logOut) m_logOut->setTitle(texts::settings::logOut());
    // The account row and the controls take their contents from providers, so they are filled here
    // and not above.
    refresh();
}

// Copies each provider's state into its control. If a read throws, the rest of the lambda is
// skipped and the later controls keep what they showed.
void SettingsScreen::refresh() {
    runGuarded(QStringLiteral("settings"), [&] {
        const std::optional<QString> locale = m_container.read(localeProvider)->state();
        // No locale and an empty one both select the "system" button; "ru" selects the button
        // whose property is "ru".
        const QString code = locale && !locale->isEmpty() ? *locale : QStringLiteral("system");
        // In an exclusive group Qt ignores unchecking the current button. Going from "uz" to "ru",
        // the false for "uz" has no effect and the true for "ru" then clears it.
        for (QRadioButton* radio : m_languages) radio->setChecked(radio->property("code").toString() == code);
        const ThemeMode mode = m_container.read(themeModeProvider)->state();
        const ThemeMode modes[] = {ThemeMode::light, ThemeMode::dark, ThemeMode::system};
        for (int i = 0; i < m_themes.size(); ++i) m_themes[i]->setChecked(modes[i] == mode);
        const bool always = m_container.read(moneyTiyinProvider)->state();
        // The size test keeps the index valid when the buttons were not built. Checking one button
        // clears the other through the group.
        if (m_money.size() == 2) m_money[always ? 1 : 0]->setChecked(true);
        if (m_closeToTray) m_closeToTray->setChecked(m_container.read(closeToTrayProvider)->state());
        if (m_autoStart) {
            const auto& state = m_container.read(autoStartProvider)->state();
            const QSignalBlocker block(m_autoStart);
            // Without a value the box shows off, and while the state is loading it is also
            // disabled, so the user cannot toggle an unknown state.
            m_autoStart->setChecked(state.valueOr(false));
            m_autoStart->setEnabled(!state.isLoading());
        }
        const std::optional<Session> session = sessionOf(m_container);
        if (m_account && session) {
            m_account->setTitle(session->user.fullName);
            m_account->setSubtitle(session->shop.name);
            // Only the owner gets the pencil and the tap action. The other branch clears both,
            // because the session may have changed since the last refresh.
            const bool owner = session->user.role == UserRole::owner;
            if (owner) {
                auto* pencil = new QLabel;
                // Drawn anew on each refresh with the current theme's colour, as a pixmap does not
                // recolour itself when the theme changes.
                pencil->setPixmap(frameIconPixmap(FrameIcon::pencil, 20, AppTheme::current().colors.onSurfaceVariant,
                                                  devicePixelRatioF()));
                m_account->setTrailing(pencil);
                ProviderContainer* c = &m_container;
                m_account->setAction([this, c] {
                    // Reads the session at the time of the click, so the form starts from the
                    // current shop; nothing opens when nobody is signed in.
                    if (auto s = sessionOf(*c)) ShopFormSheet::show(this, *c, s->shop);
                });
            } else {
                m_account->setTrailing(nullptr);
                m_account->setAction({});
            }
        }
    });
}

// Accepts dotted names only. An empty host and "localhost" have no dot, a colon marks an IPv6
// address, and digits with dots alone are an IPv4 address. "app.localhost" has a dot and letters
// but fails on its ending. Case does not matter, as the host is lowered first.
bool isWebsiteHost(const QString& host) {
    static const QRegularExpression address(QStringLiteral("^[0-9.]*$"));
    const QString name = host.toLower();
    return name.contains(u'.') && !name.contains(u':') && !address.match(name).hasMatch() &&
           name != QLatin1String("localhost") && !name.endsWith(QLatin1String(".localhost"));
}

// Builds a fresh dialog on each call, with texts in the language of that moment; retranslate()
// does not reach it.
void SettingsScreen::openAbout() {
    auto* dialog = new QWidget;
    dialog->setMinimumWidth(320);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Borvik"), dialog);
    title->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
    column->addWidget(title);
    column->addWidget(new QLabel(texts::settings::version() + QCoreApplication::applicationVersion(), dialog));
    // An empty std::function throws when called, so it is tested first; with none bound the dialog
    // goes straight on to the website.
    if (const auto extras = m_container.read(aboutExtrasProvider); extras->build) {
        // The builder may return null when it has nothing to show.
        if (QWidget* extra = extras->build(m_container, dialog)) column->addWidget(extra);
    }
    // With the variable unset the host is empty, isWebsiteHost() is false and the dialog has no
    // website line.
    const QUrl service(qEnvironmentVariable("BORVIK_SERVICE_URL"));
    if (isWebsiteHost(service.host())) {
        auto* site = new QLabel(dialog);
        // Only the host is kept: the link is always https, and a port or path in the variable is
        // dropped.
        const QString link = QStringLiteral("https://") + service.host() + QLatin1Char('/');
        site->setText(texts::settings::website() + QStringLiteral("<a href=\"%1\">%2</a>").arg(link, service.host()));
        site->setTextFormat(Qt::RichText);
        ProviderContainer* container = &m_container;
        // The label is the connection's context, so the handler goes away with the dialog. Without
        // a launcher plug-in a click does nothing.
        connect(site, &QLabel::linkActivated, site, guarded(QStringLiteral("website"), [container](const QString& url) {
                    if (auto* launcher = container->read(engineContextProvider)->plugins().get<UrlLauncher>()) {
                        launcher->openUrl(QUrl(url));
                    }
                }));
        column->addWidget(site);
    }
    auto* close = new AppButton(texts::settings::close(), dialog);
    close->setVariant(AppButton::Variant::text);
    // The route is looked up at the click, because the dialog is put into one only at the end of
    // this method.
    close->setAction([dialog] { OverlayRoute::of(dialog)->finish(true); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    column->addLayout(buttons);
    OverlayRoute::open(this, dialog, OverlayRoute::Kind::dialog);
}

}  // namespace borvik

#include "moc_settings_screen.cpp"
