/*
 * Builds two bottom sheets around one multi-line text field: one turns the reminder template into
 * a message for a customer and hands it to a messenger, SMS or the clipboard, the other edits the
 * template itself. Each fills its field once from messageTemplateProvider, trying at construction
 * and again whenever the provider reports, since the template may still be loading. A message goes
 * out first and is logged after, so only a message that was copied or whose link opened reaches
 * the log. Both sheets write through the reminders controller in runWrite: success closes the
 * sheet, failure gives the buttons back and leaves the text in place.
 */
#include "features/reminders/presentation/message_sheet.h"

#include "core/state/engine_context_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "features/auth/session_providers.h"
#include "features/reminders/message_links.h"
#include "features/reminders/reminder_labels.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminders_controller.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

namespace borvik {

namespace t = texts::reminders;

// Watches the engine context, so the opener is built anew when the context changes. The launcher
// is held by QPointer, which turns null when the launcher is destroyed; with no context, no plugin
// or a launcher already gone, the opener returns false and send() reports a failed link.
const Provider<MessageLinkOpener> messageLinkOpenerProvider("messageLinkOpener", [](Ref& ref) {
    QPointer<UrlLauncher> launcher;
    if (EngineContext* context = ref.watch(engineContextProvider).get()) launcher = context->plugins().get<UrlLauncher>();
    return std::make_shared<MessageLinkOpener>([launcher](const QUrl& url) { return launcher && launcher->openUrl(url); });
});

namespace {

// A multi-line field of 4 to 8 lines.
QPlainTextEdit* makeMessageEdit(QWidget* parent) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(QStringLiteral("messageText"));
    // Tab moves on to the buttons instead of typing a tab character into the message.
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // The extra 16 pixels go on top of the text lines: with a line spacing of 20 the field is
    // between 96 and 176 pixels tall and scrolls beyond that.
    edit->setMinimumHeight(line * 4 + 16);
    edit->setMaximumHeight(line * 8 + 16);
    return edit;
}

// The channels' 24 x 24 outlines: a paper plane, a text bubble, a round
// chat bubble and two sheets.
QIcon channelIcon(MessageChannel channel, const QColor& color) {
    const char* body = "";
    switch (channel) {
    case MessageChannel::telegram: body = R"(<path d="M21.5 3 10.5 13.5"/><path d="M21.5 3 15 21l-4.5-7.5L3 9.5z"/>)"; break;
    case MessageChannel::sms:
        body = R"(<path d="M4 4h16a1.5 1.5 0 0 1 1.5 1.5v10A1.5 1.5 0 0 1 20 17H9l-5 4v-4a1.5 1.5 0 0 1-1.5-1.5v-10A1.5 1.5 0 0 1 4 4z"/>)"
               R"(<path d="M8 10.5h.01M12 10.5h.01M16 10.5h.01"/>)";
        break;
    case MessageChannel::whatsapp:
        body = R"(<path d="M3.5 20.5l1.3-4.2A8.5 8.5 0 1 1 8 19.3z"/><path d="M9 8.5c0 3.5 3 6.5 6.5 6.5l1-1.5-2-1-1 .8a5 5 0 0 1-2.8-2.8l.8-1-1-2z"/>)";
        break;
    case MessageChannel::copy:
        body = R"(<rect x="9" y="9" width="12" height="12" rx="2"/><path d="M15 9V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v8a2 2 0 0 0 2 2h4"/>)";
        break;
    }
    // The colour is drawn into the pixmap, so an icon keeps the colour it was made with. The 18
    // here matches the icon size the sheet sets on its buttons; change both together.
    return QIcon(lineIconPixmap(QString::fromLatin1(body), 18, color, 2.0));
}

// Reads the session as it is at the call, without following later changes. With nobody signed in
// the name is empty, and the message is rendered with an empty shop name.
QString shopNameOf(ProviderContainer& container) {
    const auto session = container.read(currentSessionProvider);
    return session->has_value() ? (*session)->shop.name : QString();
}

}  // namespace

QFuture<std::optional<bool>> MessageSheet::show(QWidget* anchor, ProviderContainer& container,
                                                const Customer& customer, const std::optional<Debt>& debt,
                                                qint64 balance) {
    return OverlayRoute::present<bool>(anchor, new MessageSheet(container, customer, debt, balance),
                                       OverlayRoute::Kind::sheet);
}

MessageSheet::MessageSheet(ProviderContainer& container, const Customer& customer, const std::optional<Debt>& debt,
                           qint64 balance, QWidget* parent)
    : FormSheet(parent), m_container(container), m_customer(customer), m_debt(debt), m_balance(balance) {
    setObjectName(QStringLiteral("messageSheet"));
    body()->addWidget(new SheetHandle(t::messageTitle(), nullptr, this));
    body()->addWidget(makeLabel(customer.fullName, "bodyLarge", this));
    body()->addWidget(makeLabel(t::messageText(), "labelMedium", this));
    m_text = makeMessageEdit(this);
    body()->addWidget(m_text);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The order here is the order of the buttons in the row.
    const std::pair<MessageChannel, QString> channels[] = {
        {MessageChannel::telegram, QStringLiteral("telegramButton")},
        {MessageChannel::sms, QStringLiteral("smsButton")},
        {MessageChannel::whatsapp, QStringLiteral("whatsappButton")},
        {MessageChannel::copy, QStringLiteral("copyButton")},
    };
    for (const auto& [channel, name] : channels) {
        auto* button = new AppButton(messageChannelName(channel, AppL10n::of().kind()), this);
        button->setObjectName(name);
        button->setVariant(channel == MessageChannel::copy ? AppButton::Variant::outlined : AppButton::Variant::filled);
        const ColorScheme& colors = AppTheme::current().colors;
        button->setIcon(channelIcon(channel, channel == MessageChannel::copy ? colors.primary : colors.onPrimary));
        button->setIconSize(QSize(18, 18));
        // The init capture gives each button its own copy of the channel; a structured binding
        // cannot be captured by its plain name before C++20.
        button->setAction([this, channel = channel] { send(channel); });
        m_buttons.insert(channel, button);
        row->addWidget(button);
    }
    row->addStretch(1);
    body()->addLayout(row);

    // Only a warning: the buttons stay enabled, because copying needs no number. The other
    // channels are turned down in send(), which checks the phone again.
    if (!customer.phone || customer.phone->isEmpty()) {
        QLabel* warning = makeLabel(t::noPhone(), "bodyMedium", this);
        warning->setObjectName(QStringLiteral("noPhoneLine"));
        warning->setStyleSheet(QStringLiteral("color: %1;")
                                   .arg(BalanceColors(AppTheme::current().brightness).warningColor().name()));
        body()->addWidget(warning);
    }
    body()->addStretch(1);

    // The text is filled from the template's first value only: a template
    // saved elsewhere later never overwrites what the user wrote.
    m_container.listen(messageTemplateProvider, this, [this] { fillOnce(); });
    // A template that is already loaded fills the field at once; otherwise this call returns
    // without effect and the listener above tries again.
    fillOnce();
}

// Waits while the provider has neither a value nor an error. An error counts as an answer: the
// built-in text goes in, m_filled is set, and a template that loads afterwards is ignored.
void MessageSheet::fillOnce() {
    if (m_filled) return;
    const auto& state = m_container.read(messageTemplateProvider)->state();
    if (!state.hasValue() && !state.hasError()) return;
    m_filled = true;
    // A template that cannot be read still leaves a message to send.
    const MessageTemplate messageTemplate = state.value().value_or(MessageTemplate::builtIn());
    m_text->setPlainText(renderReminderMessage(messageTemplate, m_customer, m_debt, m_balance,
                                               shopNameOf(m_container), AppL10n::of().kind(), activeLocaleTag()));
}

// The flag is what send() tests; disabling the buttons shows the same state to the user. Both
// change here so that they cannot drift apart.
void MessageSheet::setSending(bool sending) {
    m_sending = sending;
    for (AppButton* button : std::as_const(m_buttons)) button->setEnabled(!sending);
}

void MessageSheet::send(MessageChannel channel) {
    // A second click while the first send is logged opens and logs nothing.
    if (m_sending) return;
    // The trimmed text is what gets copied, linked and logged alike. A text of blanks only ends up
    // empty and the click does nothing.
    const QString text = m_text->toPlainText().trimmed();
    auto controller = m_container.read(remindersControllerProvider);
    if (text.isEmpty() || !controller) return;
    const bool hasPhone = m_customer.phone && !m_customer.phone->isEmpty();
    if (channel != MessageChannel::copy && !hasPhone) {
        AppSnackbar::error(this, t::noPhone());
        return;
    }
    if (channel == MessageChannel::copy) {
        QGuiApplication::clipboard()->setText(text);
    } else {
        const auto url = MessageLinks::uriFor(text, channel, m_customer.phone);
        bool opened = false;
        try {
            // Without a url the opener is not called at all. A missing url, a refusal and an
            // exception all end the same way: an error is shown, nothing is logged and the buttons
            // stay usable.
            opened = url && (*m_container.read(messageLinkOpenerProvider))(*url);
        } catch (...) {
            opened = false;
        }
        if (!opened) {
            AppSnackbar::error(this, t::linkFailed());
            return;
        }
    }
    // Set only once the message is out, so the early returns above have nothing to undo. It stays
    // set after a successful write, since the sheet then closes.
    setSending(true);
    const QString name = messageChannelName(channel, AppL10n::of().kind());
    // Without a debt the message is logged against the customer alone.
    const std::optional<QString> debtId = m_debt ? std::optional<QString>(m_debt->id) : std::nullopt;
    // The write works on copies of the text and ids and does not touch the sheet; only the two
    // callbacks use it.
    runWrite<void>(
        this, [controller, text, channel, customerId = m_customer.id, debtId] {
            return controller->logMessage(text, channel, customerId, debtId);
        },
        [this, channel, name] {
            closeSheetAfterWrite(this, channel == MessageChannel::copy ? t::copied() : t::channelOpened().arg(name));
        },
        [this](const std::exception_ptr& error) {
            // The user may try again, but a retry runs send() from the start, so the link opens or
            // the text is copied a second time before logging.
            setSending(false);
            showWriteFailure(this, error);
        });
}

QFuture<std::optional<bool>> MessageTemplateSheet::show(QWidget* anchor, ProviderContainer& container) {
    return OverlayRoute::present<bool>(anchor, new MessageTemplateSheet(container), OverlayRoute::Kind::sheet);
}

MessageTemplateSheet::MessageTemplateSheet(ProviderContainer& container, QWidget* parent)
    : FormSheet(parent), m_container(container) {
    setObjectName(QStringLiteral("messageTemplateSheet"));
    body()->addWidget(new SheetHandle(t::templateTitle(), nullptr, this));
    body()->addWidget(makeLabel(t::messageText(), "labelMedium", this));
    m_text = makeMessageEdit(this);
    body()->addWidget(m_text);
    // The placeholders are kept out of the translated text, so they read the same in every
    // language.
    QLabel* hint = makeLabel(QStringLiteral("{name}, {amount}, {due_date}, {shop}") + t::templateHint(), "bodySmall", this);
    hint->setWordWrap(true);
    body()->addWidget(hint);

    auto* row = new QHBoxLayout;
    m_default = new AppButton(t::defaultTemplate(), this);
    m_default->setObjectName(QStringLiteral("defaultTemplateButton"));
    m_default->setVariant(AppButton::Variant::text);
    // Changes the field only; the stored template stays as it is until save(). setPlainText also
    // clears the undo history, so the replaced text cannot be brought back with undo.
    m_default->setAction([this] { m_text->setPlainText(MessageTemplate::builtIn().text); });
    m_save = new AppButton(t::save(), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setAction([this] { save(); });
    row->addWidget(m_default);
    row->addStretch(1);
    row->addWidget(m_save);
    body()->addLayout(row);
    body()->addStretch(1);

    m_container.listen(messageTemplateProvider, this, [this] { fillOnce(); });
    fillOnce();
}

// Unlike the message sheet, an error does not fill the field with the built-in text: m_filled
// stays false, and a value that arrives later is still shown.
void MessageTemplateSheet::fillOnce() {
    if (m_filled) return;
    const auto& state = m_container.read(messageTemplateProvider)->state();
    if (!state.hasValue()) return;
    m_filled = true;
    m_text->setPlainText(state.value()->text);
}

// The text is passed on as typed, neither trimmed nor checked for being empty here. The busy state
// turns away a second click while a write is running.
void MessageTemplateSheet::save() {
    auto controller = m_container.read(remindersControllerProvider);
    if (!controller || isBusy()) return;
    const QString text = m_text->toPlainText();
    setBusy(true);
    m_save->setLoading(true);
    runWrite<void>(
        this, [controller, text] { return controller->saveTemplate(text); },
        [this] { closeSheetAfterWrite(this, t::templateSaved()); },
        [this](const std::exception_ptr& error) {
            // Without this the guard at the top of save() would turn away every further attempt.
            setBusy(false);
            m_save->setLoading(false);
            showWriteFailure(this, error);
        });
}

}  // namespace borvik

#include "moc_message_sheet.cpp"
