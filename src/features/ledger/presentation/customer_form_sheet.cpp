/*
 * Shows a form with a customer's name, phone, address and note and saves it through the ledger
 * controller. The constructor fills the fields, then save() validates them and takes one of two
 * paths. Without a phone it submits the write at once; with one it first waits for the
 * controller's duplicate check, and a taken phone needs a yes from the user. Failures of that
 * check go through submit() too, as a future that already holds the exception. m_checking spans
 * the check and the question, so a second save cannot start in between.
 */
#include "features/ledger/presentation/customer_form_sheet.h"

#include "core/utils/async_step.h"
#include "core/utils/column_bounds.h"
#include "core/utils/phone.h"
#include "core/utils/validators.h"
#include "features/ledger/ledger_controller.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/write_report.h"

#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

namespace {

// The column limits of table customers: longer text is refused by the field
// itself instead of failing the write.
constexpr int kNameLength = 200;
constexpr int kAddressLength = 500;

}  // namespace

QFuture<std::optional<Customer>> CustomerFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                         const Options& options) {
    return OverlayRoute::present<Customer>(anchor, new CustomerFormSheet(container, options),
                                           OverlayRoute::Kind::sheet);
}

CustomerFormSheet::CustomerFormSheet(ProviderContainer& container, const Options& options, QWidget* parent)
    : FormSheet(parent), m_container(container), m_customer(options.customer) {
    setObjectName(QStringLiteral("customerFormSheet"));
    const bool editing = m_customer.has_value();
    body()->addWidget(new SheetHandle(editing ? t::editCustomer() : t::newCustomer(), nullptr, this));

    m_name = new AppTextField(t::fullName(), this);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setMaxLength(kNameLength);
    m_name->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_name->setValidator([](const QString& text) { return Validators::name(text, AppL10n::of().kind()); });
    m_name->setAutofocus(!editing);
    // An existing customer wins over the options: initialName and initialPhone count only when
    // there is no customer to edit.
    m_name->setText(editing ? m_customer->fullName : options.initialName);

    m_phone = new AppTextField(t::phone(), this);
    m_phone->setObjectName(QStringLiteral("phoneField"));
    m_phone->setKeyboard(Qt::ImhDialableCharactersOnly);
    m_phone->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_phone->setInputFormatters({[](const QString& text, int) {
        const auto value = UzPhoneInputFormatter::format(text);
        return TextEditResult{value.text, value.cursor};
    }});
    // The phone is optional, so blank text passes here and save() turns it into nullopt; other
    // text must pass the phone validator.
    m_phone->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return std::nullopt;
        return Validators::phone(text, AppL10n::of().kind());
    });
    // A stored phone is shown as it is until the first edit.
    m_phone->setText(editing ? m_customer->phone.value_or(QString()) : options.initialPhone);

    m_address = new AppTextField(t::address(), this);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setMaxLength(kAddressLength);
    m_address->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_address->setText(editing ? m_customer->address.value_or(QString()) : QString());

    m_note = new AppTextField(t::note(), this);
    m_note->setObjectName(QStringLiteral("noteField"));
    // Not cut by the field: a longer note (one stored before the bound) is
    // shown whole and refused with a message, never shortened unseen.
    m_note->setValidator([](const QString& text) {
        return Validators::note(text, bounds::kMaxNoteLength, AppL10n::of().kind());
    });
    m_note->setText(editing ? m_customer->note.value_or(QString()) : QString());
    // Submitting the note, the last field, runs the same save() as the button, so both go through
    // the same guards.
    connect(m_note, &AppTextField::submitted, this, [this] { save(); });

    for (QWidget* w : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_phone),
                       static_cast<QWidget*>(m_address), static_cast<QWidget*>(m_note)}) {
        body()->addWidget(w);
    }
    body()->addSpacing(8);
    m_save = addSaveButton(t::save(), [this] { save(); });
}

void CustomerFormSheet::save() {
    // isBusy() does not cover the phone check, which runs before submit(); m_checking closes that
    // gap against a second click or Enter.
    if (isBusy() || m_checking) return;
    if (!AppTextField::validateAll(this)) return;
    auto ledger = m_container.read(ledgerControllerProvider);
    if (!ledger) return;
    // The phone is normalised before the duplicate check, and this same value is later written, so
    // what was checked is what is stored. Text of spaces alone gives nullopt, not an empty string.
    const std::optional<QString> phone =
        m_phone->text().trimmed().isEmpty() ? std::nullopt : std::optional<QString>(normalizePhone(m_phone->text()));
    // With no phone there is nothing to compare, so the check is skipped and allowDuplicate stays
    // false.
    if (!phone) {
        submit<Customer>({}, [this, ledger] { return write(*ledger, std::nullopt, false); });
        return;
    }
    // The duplicate test and its question count as part of the save.
    m_checking = true;
    m_save->setLoading(true);
    // When editing, the customer's own id goes along as the exception, so that keeping an
    // unchanged phone need not count as a duplicate. A new customer has no id to except.
    const std::optional<QString> exceptId = m_customer ? std::optional<QString>(m_customer->id) : std::nullopt;
    thenOn(ledger->phoneTaken(*phone, exceptId), this, [this, ledger, phone](QFuture<bool> done) {
        bool taken = false;
        try {
            // result() rethrows an exception stored in the future, so a failed check lands in the
            // catch block instead of reading as "not taken".
            taken = done.result();
        } catch (...) {
            m_checking = false;
            // Hands the check's error to submit() as a failed write, so it takes the same route as
            // an error of the save itself. The exception is captured now because
            // current_exception() is valid only inside the handler.
            submit<Customer>({}, [error = std::current_exception()]() -> QFuture<Customer> {
                return QtFuture::makeExceptionalFuture<Customer>(error);
            });
            return;
        }
        if (!taken) {
            m_checking = false;
            submit<Customer>({}, [this, ledger, phone] { return write(*ledger, phone, false); });
            return;
        }
        // m_checking stays true while the question is open. Yes writes with allowDuplicate set,
        // while no writes nothing and frees the form and its button for another try.
        askFirst(
            this, {t::phone(), t::duplicatePhoneAsk(), t::save()},
            [this, ledger, phone] {
                m_checking = false;
                submit<Customer>({}, [this, ledger, phone] { return write(*ledger, phone, true); });
            },
            [this] {
                m_checking = false;
                m_save->setLoading(false);
            });
    });
}

// The name, address and note are read from the fields when this runs; the phone comes in as an
// argument, already normalised. An empty m_customer means a new customer, a filled one an edit.
QFuture<Customer> CustomerFormSheet::write(LedgerController& ledger, std::optional<QString> phone,
                                           bool allowDuplicate) {
    return ledger.saveCustomer(m_customer, {m_name->text(), std::move(phone), m_address->text(), m_note->text()},
                               allowDuplicate);
}

}  // namespace borvik

#include "moc_customer_form_sheet.cpp"
