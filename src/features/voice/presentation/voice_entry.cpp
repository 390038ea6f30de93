/*
 * Turns one heard or typed phrase into a prefilled debt, payment or customer form. The listening
 * sheet hands its text to the parser, the name found is looked up among the ledger's customers,
 * and either a form opens directly or the user first picks or creates a customer. Each step is
 * asynchronous and starts the next from a callback, so they share one promise that the last step
 * finishes, and they check that the anchor widget still lives before opening anything. The sheet's
 * live preview applies the same name rules as the flow, so the two have to change together. The
 * recogniser is borrowed from the plug-in host and may be absent, in which case the sheet works as
 * a plain text field.
 */
#include "features/voice/presentation/voice_entry.h"

#include "core/state/engine_context_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/phone.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/errors_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/voice_texts.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/speech_recognition.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QTimer>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::voice;

namespace {

// How long the sheet stays in preparing before it falls back to typing.
constexpr int kInitTimeoutMs = 4000;
// The most customer names handed to the recogniser as hints.
constexpr int kHintLimit = 200;

// The microphone, drawn like the app's other line icons.
QIcon microphoneIcon(const QColor& color, int size) {
    // Built once and kept; only the colour and size differ between calls.
    static const QString body = QStringLiteral(
        "<rect x=\"9\" y=\"3\" width=\"6\" height=\"11\" rx=\"3\"/>"
        "<path d=\"M5 11a7 7 0 0 0 14 0M12 18v3M8 21h8\"/>");
    return QIcon(lineIconPixmap(body, size, color, 2.0));
}

// A keyboard: the action where no recogniser exists is typing.
QIcon keyboardIcon(const QColor& color, int size) {
    static const QString body = QStringLiteral(
        "<rect x=\"2\" y=\"6\" width=\"20\" height=\"12\" rx=\"2\"/>"
        "<path d=\"M6 10h1M10 10h1M14 10h1M18 10h1M7 14h10\"/>");
    return QIcon(lineIconPixmap(body, size, color, 2.0));
}

// Whether the platform's recogniser answers, asked once for the process so
// that the buttons the screens rebuild do not ask again.
struct SpeechReadiness {
    // Holds false from the start where there is no recogniser, so readers need no separate null
    // case.
    QFuture<bool> ready;
};

// Reduces every way the question can end to yes or no. The checks come before result() because
// asking an invalid, canceled or empty future for its result is not allowed, and result() rethrows
// an exception stored by the initialisation, which counts as no.
bool speechReady(QFuture<bool> ready) {
    try {
        return ready.isValid() && !ready.isCanceled() && ready.resultCount() > 0 && ready.result();
    } catch (...) {
        return false;
    }
}

// A promise shared by the steps of the flow, finished by whichever ends it.
using FlowEnd = std::shared_ptr<QPromise<void>>;

// Shared because the callbacks are copied while QPromise can only be moved. If the last copy goes
// without finish(), QPromise cancels its future, so a step that simply drops out still does not
// leave the caller waiting forever.
FlowEnd startFlow() {
    auto end = std::make_shared<QPromise<void>>();
    end->start();
    return end;
}

// Takes the sheet's future whole and ignores its value: the flow ends the same way whether the
// form was saved or dismissed.
template <class T>
void finishWhenClosed(QFuture<T> sheet, const FlowEnd& end) {
    andThen(sheet, [end](QFuture<T>) { end->finish(); });
}

// The payment or debt form with what the phrase gave, for `customerId`.
void openEntryForm(QWidget* anchor, ProviderContainer& container, const VoiceCommand& command,
                   const std::optional<QString>& customerId, const FlowEnd& end) {
    // Only payment and debt come here, since continueWithNames opens the customer form itself;
    // whatever is not a payment is therefore treated as a debt.
    if (command.intent == VoiceIntent::payment) {
        finishWhenClosed(PaymentFormSheet::show(anchor, container, {.customerId = customerId, .initialAmount = command.amount}),
                         end);
        return;
    }
    DebtFormOptions options;
    options.customerId = customerId;
    options.initialAmount = command.amount;
    // A spoken day is counted from the user's local date, not the UTC one. At 02:00 on the 5th in
    // a UTC+5 zone it is still 21:00 on the 4th in UTC, and the due date would come out a day
    // early.
    options.initialDueDate = command.dueDate(Clock::nowUtc().toLocalTime());
    options.initialKind = command.kind;
    finishWhenClosed(DebtFormSheet::show(anchor, container, options), end);
}

// Declared ahead because this and offerNewCustomer call each other.
void offerCustomers(QPointer<QWidget> anchor, ProviderContainer& container, const VoiceCommand& command,
                    const QList<QPair<QString, QString>>& candidates, const FlowEnd& end);

// The customer form for a name that fits nobody. Saved, the entry form
// follows for the new customer. Escaped, the flow goes back to the choice it
// came from, or without one on to the entry form without a customer: the
// amount said is never lost on the way.
void offerNewCustomer(QPointer<QWidget> anchor, ProviderContainer& container, const VoiceCommand& command,
                      const QList<QPair<QString, QString>>& candidates, const FlowEnd& end) {
    // The lambda keeps a pointer because capturing the reference by value would copy the
    // container. The container must therefore outlive the flow.
    ProviderContainer* c = &container;
    const QString display = command.displayName().value_or(QString());
    onCanceledOn(
        thenOn(CustomerFormSheet::show(anchor, container, {.initialName = newCustomerName(command)}), anchor.data(),
               [anchor, c, command, candidates, display, end](std::optional<Customer> created) {
                   // The widget may have been destroyed while the sheet was open; there is then
                   // nowhere to show a form, and the flow just ends.
                   if (!anchor) return end->finish();
                   if (created) return openEntryForm(anchor, *c, command, created->id, end);
                   // The user can go back and forth between the two sheets this way. The loop ends
                   // when a customer is picked or saved, or when the choice itself is dismissed.
                   if (!candidates.isEmpty()) return offerCustomers(anchor, *c, command, candidates, end);
                   AppSnackbar::error(anchor, t::notFound().arg(display));
                   openEntryForm(anchor, *c, command, std::nullopt, end);
               }),
        nullptr, [end] { end->finish(); });
}

// The nearest names first, the new customer after them. Dismissed, the
// entry form opens without a customer, with what was said.
void offerCustomers(QPointer<QWidget> anchor, ProviderContainer& container, const VoiceCommand& command,
                    const QList<QPair<QString, QString>>& candidates, const FlowEnd& end) {
    ProviderContainer* c = &container;
    const QString display = command.displayName().value_or(QString());
    // Three answers are possible: no choice at all (dismissed), a choice with an id (an existing
    // customer), and a choice without an id (the new customer button). The last two differ only in
    // customerId, so the dismissed case has to be handled first.
    onCanceledOn(thenOn(CustomerChoiceSheet::show(anchor, display, newCustomerName(command), candidates), anchor.data(),
                        [anchor, c, command, candidates, display, end](std::optional<CustomerChoice> choice) {
                            if (!anchor) return end->finish();
                            if (!choice) {
                                AppSnackbar::error(anchor, t::notFound().arg(display));
                                return openEntryForm(anchor, *c, command, std::nullopt, end);
                            }
                            if (choice->customerId) return openEntryForm(anchor, *c, command, choice->customerId, end);
                            // The candidates go along so that escaping the customer form can bring
                            // this list back.
                            offerNewCustomer(anchor, *c, command, candidates, end);
                        }),
                 nullptr, [end] { end->finish(); });
}

// Decides which form opens, from the surest case to the least sure: the customer intent, no name,
// one matching customer, several possible ones, near misses, and last a new customer. The order
// matters, as each test relies on the earlier ones having failed.
void continueWithNames(QPointer<QWidget> anchor, ProviderContainer& container, const VoiceCommand& command,
                       const QHash<QString, QString>& names, const FlowEnd& end) {
    // The names were read asynchronously, so the anchor may be gone by now.
    if (!anchor) return end->finish();
    const QString display = command.displayName().value_or(QString());
    if (command.intent == VoiceIntent::customer) {
        // A local number as the form's own field shows a typed one; one said
        // with its own country code ("+7 ...") as it was said.
        QString phone;
        if (command.phone) {
            phone = command.phone->startsWith(QLatin1Char('+')) ? *command.phone
                                                                : UzPhoneInputFormatter::format(*command.phone).text;
        }
        finishWhenClosed(CustomerFormSheet::show(anchor, container, {.initialName = display, .initialPhone = phone}), end);
        return;
    }
    // Also protects the lines below, which dereference the name without checking it again.
    if (!command.name) return openEntryForm(anchor, container, command, std::nullopt, end);
    if (const auto id = matchCustomer(*command.name, names)) return openEntryForm(anchor, container, command, id, end);

    // Nobody matched: several may be meant, or the customer is new.
    const QString firstWord = normaliseSpeech(*command.name).section(QLatin1Char(' '), 0, 0);
    // Looks for the first spoken word anywhere in a name, not only at the start of a word: "ali"
    // is found in both "alisher" and "vali". One hit is enough to stop here, because offering a
    // new customer could then create a duplicate of an existing one.
    const bool several = std::any_of(names.cbegin(), names.cend(),
                                     [&](const QString& name) { return normaliseSpeech(name).contains(firstWord); });
    if (several) {
        AppSnackbar::error(anchor, t::severalMatch().arg(display));
        return openEntryForm(anchor, container, command, std::nullopt, end);
    }
    // A name a letter or two from a customer's ("Alishr", "Ивану" for Ivan)
    // is more likely a slip than a new customer: those names come first.
    QList<QPair<QString, QString>> candidates;
    // Keeps the order closestCustomers gave, since the sheet lays out its buttons in list order.
    for (const QString& id : closestCustomers(*command.name, names)) candidates.append({id, names.value(id)});
    // The empty list tells offerNewCustomer that there is no choice to return to, so escaping its
    // form leads on to the entry form.
    if (candidates.isEmpty()) return offerNewCustomer(anchor, container, command, candidates, end);
    offerCustomers(anchor, container, command, candidates, end);
}

// Starts the initialisation when first read and keeps its future, which all buttons of the
// container then share. The listening sheet does not use this answer: it calls initialize() itself
// and applies its own time limit.
const Provider<SpeechReadiness> speechReadinessProvider(
    "speechReadiness", [](Ref& ref) -> std::shared_ptr<SpeechReadiness> {
        auto readiness = std::make_shared<SpeechReadiness>();
        const auto speech = ref.watch(speechRecognitionProvider);
        readiness->ready = speech ? speech->initialize() : QtFuture::makeReadyFuture(false);
        return readiness;
    });

}  // namespace

// Gives null when there is no engine context or the context has no such plug-in, so readers must
// test the pointer before using it.
const Provider<SpeechRecognition> speechRecognitionProvider(
    "speechRecognition", [](Ref& ref) -> std::shared_ptr<SpeechRecognition> {
        EngineContext* context = ref.watch(engineContextProvider).get();
        SpeechRecognition* speech = context ? context->plugins().get<SpeechRecognition>() : nullptr;
        // The plug-in belongs to the host; the holder only points at it.
        return speech ? std::shared_ptr<SpeechRecognition>(speech, [](SpeechRecognition*) {}) : nullptr;
    });

// Who the form will open for, as the flow will decide it: the customer the
// name matches, a choice to make, or a new customer.
QString customerPreview(const VoiceCommand& command, const QHash<QString, QString>& names) {
    // The command must have a name; understoodText checks that before calling. The tests below
    // follow those of continueWithNames in the same order, and a change to one without the other
    // would make the preview promise a step the flow does not take.
    const QString display = command.displayName().value_or(QString());
    // Shows the full name as stored, not as spoken, so the user sees which customer was matched.
    if (const auto id = matchCustomer(*command.name, names)) return names.value(*id);
    const QString firstWord = normaliseSpeech(*command.name).section(QLatin1Char(' '), 0, 0);
    const bool several = std::any_of(names.cbegin(), names.cend(),
                                     [&](const QString& name) { return normaliseSpeech(name).contains(firstWord); });
    if (several || !closestCustomers(*command.name, names).isEmpty()) return t::pickCustomer().arg(display);
    return t::newCustomerNamed().arg(display);
}

// Collects only the parts the phrase gave and joins them at the end, so a missing part leaves no
// stray separator: a payment with a name and an amount gives three parts and two dots.
QString understoodText(const VoiceCommand& command, const QHash<QString, QString>& names) {
    QStringList parts;
    switch (command.intent) {
    case VoiceIntent::debt: {
        parts.append(t::intentDebt());
        // In Uzbek a cash loan's word is the word for a debt: say it once.
        const QString kind = command.kind == DebtKind::qemdo ? texts::ledger::kindCredit() : texts::ledger::kindLoan();
        // Compares with the intent just appended, so it must run before any other part is added.
        if (kind.compare(parts.last(), Qt::CaseInsensitive) != 0) parts.append(kind);
        break;
    }
    case VoiceIntent::payment: parts.append(t::intentPayment()); break;
    case VoiceIntent::customer: parts.append(t::intentCustomer()); break;
    }
    if (command.name) {
        parts.append(command.intent == VoiceIntent::customer ? command.displayName().value_or(QString())
                                                             : customerPreview(command, names));
    }
    if (command.amount) parts.append(Money::formatWithSuffix(*command.amount, texts::shared::currencySuffix()));
    if (command.intent == VoiceIntent::debt) {
        // Uses the same local clock as openEntryForm, so the date previewed is the date the form
        // receives.
        if (const auto due = command.dueDate(Clock::nowUtc().toLocalTime())) {
            parts.append(t::dueOn().arg(AppDate::day(*due, activeLocaleTag())));
        }
    }
    // Stands in the line as a message; refresh turns the preview to the error colours for the same
    // flag.
    if (command.amountTooLarge) parts.append(texts::errors::amountTooLarge());
    if (command.phone) parts.append(*command.phone);
    return parts.join(QStringLiteral(" · "));
}

// Can be called without the sheet, so it repeats the checks the sheet makes. Every path returns
// the same future, which finishes at once when the phrase is refused and otherwise when the last
// form closes.
QFuture<void> continueVoiceEntry(QWidget* anchor, ProviderContainer& container, const QString& phrase) {
    FlowEnd end = startFlow();
    QFuture<void> done = end->future();
    const auto command = parseVoiceCommand(phrase);
    if (!command) {
        AppSnackbar::error(anchor, t::notUnderstood());
        end->finish();
        return done;
    }
    // The sheet already disables Continue for such an amount, but a phrase passed in directly has
    // not been through it.
    if (command->amountTooLarge) {
        AppSnackbar::error(anchor, texts::errors::amountTooLarge());
        end->finish();
        return done;
    }
    // Reading the names takes time, and the guard turns null if the anchor is destroyed meanwhile.
    QPointer<QWidget> guard(anchor);
    ProviderContainer* c = &container;
    // Without a ledger the flow goes on with no names, so a spoken name fits nobody and is offered
    // as a new customer.
    auto dao = container.read(ledgerDaoProvider);
    if (!dao) {
        continueWithNames(guard, container, *command, {}, end);
        return done;
    }
    onCanceledOn(thenOn(dao->customerNames(), anchor,
                        [guard, c, command, end](QFuture<QList<QPair<QString, QString>>> read) {
                            QHash<QString, QString> names;
                            try {
                                // Keyed by id, so two customers with the same name both stay in
                                // the table.
                                for (const auto& [id, name] : read.result()) names.insert(id, name);
                            } catch (...) {
                                // Without the names nobody matches; the form still opens.
                            }
                            continueWithNames(guard, *c, *command, names, end);
                        }),
                 nullptr, [end] { end->finish(); });
    return done;
}

QFuture<void> startVoiceEntry(QWidget* caller, ProviderContainer& container) {
    FlowEnd end = startFlow();
    QFuture<void> done = end->future();
    // The flow belongs to the window's overlay host, not to the button that
    // started it: the dashboard rebuilds its buttons on every refresh (a sync
    // landing while the sheet is open), and a flow tied to the old button
    // would end with no form and no word.
    QWidget* anchor = OverlayHost::hostFor(caller);
    QPointer<QWidget> guard(anchor);
    ProviderContainer* c = &container;
    onCanceledOn(thenOn(ListenSheet::show(anchor, container), anchor,
                        [guard, c, end](std::optional<QString> phrase) {
                            // Covers a sheet dismissed without an answer as well as one that
                            // returned only blanks; neither shows a message.
                            if (!guard || !phrase || phrase->trimmed().isEmpty()) return end->finish();
                            // The inner flow has its own promise. Chaining it here makes the
                            // caller's future wait for the final form, not just for the listening
                            // sheet.
                            andThen(continueVoiceEntry(guard, *c, *phrase), [end](QFuture<void>) { end->finish(); });
                        }),
                 nullptr, [end] { end->finish(); });
    return done;
}

// The phrase comes back through the route when Continue finishes it; a dismissed sheet gives an
// empty optional.
QFuture<std::optional<QString>> ListenSheet::show(QWidget* anchor, ProviderContainer& container) {
    return OverlayRoute::present<QString>(anchor, new ListenSheet(container), OverlayRoute::Kind::sheet);
}

// Builds all the widgets first, then looks for the recogniser, because every change of state ends
// in refresh, which touches nearly all of them.
ListenSheet::ListenSheet(ProviderContainer& container, QWidget* parent) : FormSheet(parent), m_container(container) {
    setObjectName(QStringLiteral("listenSheet"));
    m_handle = new SheetHandle(t::byVoice(), nullptr, this);
    body()->addWidget(m_handle);

    m_mic = new QToolButton(this);
    m_mic->setObjectName(QStringLiteral("microphone"));
    m_mic->setCursor(Qt::PointingHandCursor);
    connect(m_mic, &QToolButton::clicked, this, [this] { toggle(); });
    auto* micRow = new QHBoxLayout;
    micRow->addStretch(1);
    micRow->addWidget(m_mic);
    micRow->addStretch(1);
    body()->addLayout(micRow);

    m_status = makeLabel(QString(), "bodyMedium", this);
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    body()->addWidget(m_status);
    QLabel* examples = makeLabel(t::examples(), "bodySmall", this);
    examples->setAlignment(Qt::AlignCenter);
    examples->setWordWrap(true);
    examples->setStyleSheet(QStringLiteral("font-style: italic;"));
    body()->addWidget(examples);

    m_phrase = new AppTextField(t::heard(), this);
    m_phrase->setObjectName(QStringLiteral("phraseField"));
    m_phrase->setAutofocus(true);
    // Nothing may change the field's text before m_preview and m_continue are created below, since
    // refresh uses both and they have no initial value.
    connect(m_phrase->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    // Enter goes through the button, so it obeys the same enabled state: with an empty phrase or
    // too large an amount it does nothing.
    connect(m_phrase, &AppTextField::submitted, this, [this] {
        if (m_continue->isEnabled()) m_continue->click();
    });
    body()->addWidget(m_phrase);

    m_preview = makeLabel(QString(), "bodyMedium", this);
    m_preview->setObjectName(QStringLiteral("understood"));
    m_preview->setWordWrap(true);
    body()->addWidget(m_preview);

    m_continue = new AppButton(t::continueAction(), this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setFullWidth(true);
    // The route is looked up at the click because the sheet is not in one yet while it is being
    // constructed. The text is passed on untrimmed.
    m_continue->setAction([this] {
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(m_phrase->text());
    });
    body()->addWidget(m_continue);
    body()->addStretch(1);

    // The preview names the customer the phrase fits, from the names as they arrive.
    m_container.listen(customerNamesProvider, this, [this] { refresh(); });
    // Sets the first look directly, without relying on the provider to notify. The state is still
    // preparing, so the microphone shows but is disabled.
    refresh();
    auto speech = m_container.read(speechRecognitionProvider);
    if (!speech) {
        setAvailability(false);
        return;
    }
    // Only a guarded pointer: the sheet does not own the recogniser, and m_speech stays null where
    // there is none.
    m_speech = speech.get();
    // An error ends the listening but not the availability, so the user can tap the microphone and
    // try again.
    connect(m_speech, &SpeechRecognition::errorOccurred, this, [this] {
        m_listening = false;
        refresh();
    });
    // Other statuses are ignored; m_listening is set by listen() and not from here.
    connect(m_speech, &SpeechRecognition::statusChanged, this, [this](const QString& status) {
        if (status == QLatin1String("done") || status == QLatin1String("notListening")) {
            m_listening = false;
            refresh();
        }
    });
    // Each result replaces the whole text rather than adding to it, whatever its second argument
    // says. The cursor goes to the end so that typing carries on after the words.
    connect(m_speech, &SpeechRecognition::resultArrived, this, [this](const QString& words, bool) {
        m_phrase->setText(words);
        m_phrase->lineEdit()->setCursorPosition(int(words.size()));
    });
    // No answer within 4 s counts as no recogniser.
    QTimer::singleShot(kInitTimeoutMs, this, [this] {
        if (m_available == Availability::preparing) setAvailability(false);
    });
    QPointer<ListenSheet> self(this);
    // This answer and the timer race, and whichever comes first moves the state out of preparing;
    // the other then does nothing. An answer after 1 s leaves the timer without effect at 4 s,
    // while one after 5 s is ignored, so the sheet does not start listening while the user is
    // already typing.
    thenOn(m_speech->initialize(), this, [self](QFuture<bool> ready) {
        bool ok = false;
        // A failed initialisation rethrows here and leaves ok false, the same as a plain no.
        try {
            ok = ready.result();
        } catch (...) {
        }
        if (self && self->m_available == Availability::preparing) self->setAvailability(ok);
    });
}

// The recogniser outlives the sheet, so listening has to be ended here. The recogniser itself is
// asked, not m_listening, which only drives the sheet's look.
ListenSheet::~ListenSheet() {
    if (m_speech && m_speech->isListening()) m_speech->cancel();
}

// Runs at most once for a sheet, since the timer and the answer both require the preparing state
// and a missing recogniser returns from the constructor early. When available, listening starts
// without waiting for a tap.
void ListenSheet::setAvailability(bool available) {
    m_available = available ? Availability::available : Availability::unavailable;
    m_handle->setTitle(available ? t::byVoice() : t::typePhrase());
    refresh();
    if (available) listen();
}

// Asks for the languages first and starts the recogniser only from the callback, so m_listening
// turns true a little after the call. The sheet or the plug-in may be gone by then, hence both
// checks.
void ListenSheet::listen() {
    if (!m_speech) return;
    QPointer<ListenSheet> self(this);
    thenOn(m_speech->locales(), this, [self](QFuture<QList<SpeechLocale>> read) {
        if (!self || !self->m_speech) return;
        QString chosen;
        try {
            const QList<SpeechLocale> locales = read.result();
            // The outer loop is over languages, so preference beats list order: for "ru-RU",
            // "uz-UZ" the second is chosen. If neither language is there, the id stays empty.
            for (const char* prefix : {"uz", "ru"}) {
                for (const SpeechLocale& locale : locales) {
                    // Only a copy is lowercased for the test; the id is passed back exactly as the
                    // recogniser spelled it.
                    if (locale.id.toLower().replace(QLatin1Char('-'), QLatin1Char('_')).startsWith(QLatin1String(prefix))) {
                        chosen = locale.id;
                        break;
                    }
                }
                if (!chosen.isEmpty()) break;
            }
        } catch (...) {
            // The recogniser's own language, then.
        }
        SpeechListenOptions options;
        options.localeId = chosen;
        // Empty while the names are still loading, and listening then starts without hints instead
        // of waiting.
        const auto& names = self->m_container.read(customerNamesProvider)->state().value();
        if (names) {
            for (const QString& name : *names) {
                // With 350 customers 200 names are sent. Which ones is arbitrary, as a QHash has
                // no order.
                if (options.contextualPhrases.size() >= kHintLimit) break;
                options.contextualPhrases.append(name);
            }
        }
        // Set before listen() is called: if the recogniser reports an error from inside that call,
        // the handler's false must be the last word.
        self->m_listening = true;
        self->refresh();
        self->m_speech->listen(options);
    });
}

// Stopping keeps the words in the field and updates the button at once, without waiting for the
// recogniser's status. Starting again clears the old phrase first.
void ListenSheet::toggle() {
    if (m_available != Availability::available || !m_speech) return;
    if (m_listening) {
        m_speech->stop();
        m_listening = false;
        refresh();
        return;
    }
    m_phrase->setText(QString());
    listen();
}

// Redraws the sheet from m_available, m_listening, the phrase and the customer names, keeping no
// state of its own. Whatever changes one of these has to call it afterwards.
void ListenSheet::refresh() {
    const ColorScheme& c = AppTheme::current().colors;
    m_mic->setVisible(m_available != Availability::unavailable);
    const int size = m_listening ? 92 : 80;
    m_mic->setFixedSize(size, size);
    m_mic->setIconSize(QSize(40, 40));
    m_mic->setEnabled(m_available == Availability::available);
    const QColor fill = m_listening ? c.primary : c.primaryContainer;
    const QColor ink = m_listening ? c.onPrimary : c.onPrimaryContainer;
    // Half the side as the radius makes the button a circle: 46 px for the 92 px listening size,
    // 40 px for the 80 px resting size.
    m_mic->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: %2px; border: none; }")
                             .arg(fill.name())
                             .arg(size / 2));
    m_mic->setIcon(microphoneIcon(ink, 40));
    m_mic->setToolTip(t::byVoice());
    switch (m_available) {
    case Availability::preparing: m_status->setText(t::preparing()); break;
    case Availability::available: m_status->setText(m_listening ? t::listening() : t::tapToSpeak()); break;
    case Availability::unavailable: m_status->setText(t::unavailable()); break;
    }
    const QString text = m_phrase->text();
    const auto command = parseVoiceCommand(text);
    // An amount the ledger cannot record is refused here, before any form.
    const bool tooLarge = command && command->amountTooLarge;
    // Hidden until the phrase parses, so half a phrase shows no empty coloured box.
    m_preview->setVisible(command.has_value());
    m_preview->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 12px; padding: 10px 12px; }")
                                 .arg((tooLarge ? c.errorContainer : c.surfaceContainer).name(),
                                      (tooLarge ? c.onErrorContainer : c.onSurface).name()));
    QHash<QString, QString> names;
    // Names not loaded yet leave the table empty, and a spoken name is then previewed as a new
    // customer until the provider reports them and refresh runs again.
    try {
        if (const auto& known = m_container.read(customerNamesProvider)->state().value()) names = *known;
    } catch (...) {
        // No ledger to read: the preview names the customer as said.
    }
    m_preview->setText(command ? QStringLiteral("✦ ") + understoodText(*command, names) : QString());
    // A phrase that does not parse can still be sent: continueVoiceEntry then answers that it was
    // not understood, which tells the user more than a dead button.
    m_continue->setEnabled(!text.trimmed().isEmpty() && !tooLarge);
}

QFuture<std::optional<CustomerChoice>> CustomerChoiceSheet::show(QWidget* anchor, const QString& spokenName,
                                                                  const QString& newName,
                                                                  const QList<QPair<QString, QString>>& candidates) {
    return OverlayRoute::present<CustomerChoice>(anchor, new CustomerChoiceSheet(spokenName, newName, candidates),
                                                 OverlayRoute::Kind::sheet);
}

CustomerChoiceSheet::CustomerChoiceSheet(const QString& spokenName, const QString& newName,
                                         const QList<QPair<QString, QString>>& candidates, QWidget* parent)
    : FormSheet(parent) {
    setObjectName(QStringLiteral("customerChoiceSheet"));
    // The question is the title: "By voice" would promise a microphone on a
    // machine where the phrase was typed.
    body()->addWidget(new SheetHandle(t::notFound().arg(spokenName), nullptr, this));
    // One button per candidate, in the order given, so the nearest name has to be first in the
    // list.
    for (const auto& [id, name] : candidates) {
        auto* button = new AppButton(name, this);
        button->setObjectName(QStringLiteral("choiceCustomer"));
        button->setVariant(AppButton::Variant::outlined);
        button->setFullWidth(true);
        // The id is copied into the action because the candidates belong to the caller and may be
        // gone by the time of the click.
        button->setAction([this, id = id] {
            if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(CustomerChoice{id});
        });
        body()->addWidget(button);
        m_customers.append(button);
    }
    m_newCustomer = new AppButton(t::newCustomerNamed().arg(newName), this);
    m_newCustomer->setObjectName(QStringLiteral("choiceNewCustomer"));
    m_newCustomer->setVariant(AppButton::Variant::text);
    m_newCustomer->setFullWidth(true);
    m_newCustomer->setAction([this] {
        // An empty choice means a new customer. It is not the same as no choice, which is what a
        // dismissed sheet gives.
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(CustomerChoice{});
    });
    body()->addWidget(m_newCustomer);
    body()->addStretch(1);
}

// Returns at once with the microphone look and corrects it when the recogniser's answer arrives.
// The look is only a hint: a click starts the same flow either way, and the sheet finds out for
// itself whether it can listen.
QWidget* makeVoiceEntryButton(ProviderContainer& container, bool compact, QWidget* parent) {
    ProviderContainer* c = &container;
    // A container without the platform's plug-ins has no recogniser either.
    QFuture<bool> ready = QtFuture::makeReadyFuture(false);
    try {
        ready = container.read(speechReadinessProvider)->ready;
    } catch (const std::exception&) {
    }
    if (compact) {
        auto* button = new QToolButton(parent);
        button->setObjectName(QStringLiteral("voiceEntryButton"));
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(22, 22));
        button->setAutoRaise(true);
        // The icon button has no visible text, so the label goes to the tooltip and to the
        // accessible name for screen readers.
        const auto name = [button](bool typed) {
            const QString label = typed ? t::typePhrase() : t::byVoice();
            const QColor ink = AppTheme::current().colors.onSurfaceVariant;
            button->setToolTip(label);
            button->setAccessibleName(label);
            button->setIcon(typed ? keyboardIcon(ink, 22) : microphoneIcon(ink, 22));
        };
        name(false);
        whenDone(ready, button, [name](QFuture<bool> answered) { name(!speechReady(answered)); });
        // The button is only the starting point; startVoiceEntry moves the flow to the overlay
        // host, so it survives the button being rebuilt.
        QObject::connect(button, &QToolButton::clicked, button, [button, c] { startVoiceEntry(button, *c); });
        return button;
    }
    auto* button = new AppButton(t::byVoice(), parent);
    button->setObjectName(QStringLiteral("voiceEntryButton"));
    button->setVariant(AppButton::Variant::outlined);
    // The same switch for the labelled form, where the text is visible on the button itself.
    const auto name = [button](bool typed) {
        const QColor ink = AppTheme::current().colors.primary;
        button->setLabel(typed ? t::typePhrase() : t::byVoice());
        button->setIcon(typed ? keyboardIcon(ink, 18) : microphoneIcon(ink, 18));
    };
    name(false);
    whenDone(ready, button, [name](QFuture<bool> answered) { name(!speechReady(answered)); });
    button->setAction([button, c] { startVoiceEntry(button, *c); });
    return button;
}

}  // namespace borvik

#include "moc_voice_entry.cpp"
