/*
 * Shows one title label at the top of an otherwise empty page. The page keeps the route's name
 * rather than its text, so retranslate() can look the title up again, both at construction and on
 * each language change.
 */
#include "core/router/placeholder_page.h"

#include "l10n/app_l10n.h"
#include "l10n/texts/shell_texts.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

QString PlaceholderPage::titleFor(const QString& routeName) {
    using namespace texts::shell;
    // The table is built once but holds pointers to the texts, not strings; the text is called on
    // each lookup, so the title can follow the language.
    static const QHash<QString, const L10nText*> titles{
        {QStringLiteral("login"), &logIn},       {QStringLiteral("register"), &signUp},
        {QStringLiteral("home"), &home},         {QStringLiteral("customers"), &customers},
        {QStringLiteral("debts"), &debts},       {QStringLiteral("cash"), &cashBook},
        {QStringLiteral("more"), &profile},      {QStringLiteral("payments"), &payments},
        {QStringLiteral("reminders"), &reminders}, {QStringLiteral("reports"), &reports},
        {QStringLiteral("settings"), &settings}, {QStringLiteral("staff"), &staff},
        {QStringLiteral("audit"), &activityLog},
    };
    // An unlisted name yields productName, so the pointer called below is never null.
    const L10nText* text = titles.value(routeName, &productName);
    return (*text)();
}

PlaceholderPage::PlaceholderPage(QString routeName, QWidget* parent)
    : QWidget(parent), m_routeName(std::move(routeName)), m_title(new QLabel(this)) {
    setObjectName(QStringLiteral("placeholder_") + m_routeName);
    setProperty("page", true);
    // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    m_title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    layout->addWidget(m_title);
    // The stretch takes the spare height and keeps the title at the top.
    layout->addStretch(1);
    retranslate();
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &PlaceholderPage::retranslate);
}

void PlaceholderPage::retranslate() { m_title->setText(titleFor(m_routeName)); }

}  // namespace borvik

#include "moc_placeholder_page.cpp"
