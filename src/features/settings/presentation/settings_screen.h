#pragma once

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace borvik {

class FrameTile;
class ProviderContainer;

/**
 * The Settings page: account, language, appearance, money format, reminders,
 * desktop behaviour, about, log-out, and between them the rows other
 * features registered (sync, security, backup), each in its section. The
 * rows are built in order from one table of the page's own rows and those
 * sections.
 */
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // The names of the rows shown, top to bottom ("account", "divider", ...).
    QStringList rowNames() const;
    FrameTile* accountTile() const { return m_account; }
    QList<QRadioButton*> languageChoices() const { return m_languages; }
    QList<QRadioButton*> themeChoices() const { return m_themes; }
    QList<QRadioButton*> moneyChoices() const { return m_money; }
    QCheckBox* autoStartSwitch() const { return m_autoStart; }
    FrameTile* autoStartTile() const { return m_autoStartTile; }
    QCheckBox* closeToTraySwitch() const { return m_closeToTray; }
    FrameTile* logOutTile() const { return m_logOut; }

    // The row builders of the table (each returns the row, or null for none).
    QWidget* buildAccount();
    QWidget* buildLanguage();
    QWidget* buildAppearance();
    QWidget* buildMoneyFormat();
    QWidget* buildDesktop();
    QWidget* buildAbout();
    QWidget* buildLogOut();
    QWidget* buildSpace();
    QWidget* buildDivider();

private:
    void refresh();
    void retranslate();
    void openAbout();

    ProviderContainer& m_container;
    QLabel* m_title = nullptr;
    QVBoxLayout* m_column = nullptr;
    QStringList m_rowNames;
    FrameTile* m_account = nullptr;
    QList<QLabel*> m_headings;  // language, appearance, money format, desktop
    QList<QRadioButton*> m_languages;
    QList<QRadioButton*> m_themes;
    QList<QRadioButton*> m_money;
    FrameTile* m_autoStartTile = nullptr;
    FrameTile* m_trayTile = nullptr;
    QCheckBox* m_autoStart = nullptr;
    QCheckBox* m_closeToTray = nullptr;
    FrameTile* m_about = nullptr;
    FrameTile* m_logOut = nullptr;
};

// Whether a service's host names a website to show in About: a domain name,
// not an address or this machine.
bool isWebsiteHost(const QString& host);

}  // namespace borvik
