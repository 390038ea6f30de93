/*
 * Shows the two PIN dialogs as overlay routes and hands back the typed text through a future. The
 * static show() of each creates the widget and passes it to the route; finish() delivers the text,
 * while Cancel dismisses the route and gives none. Neither dialog compares a PIN with the stored
 * one or saves it: that is the caller's work.
 */
#include "features/security/presentation/pin_dialogs.h"

#include "core/theme/app_theme.h"
#include "features/security/presentation/pin_field.h"
#include "l10n/texts/security_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/overlay_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

namespace {

// Installs the layout on the dialog itself, so it is called once per dialog, before other rows are
// added.
QVBoxLayout* dialogColumn(QWidget* dialog, const QString& title) {
    dialog->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    auto* heading = new QLabel(title, dialog);
    heading->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
    layout->addWidget(heading);
    return layout;
}

// Appends the button row at the bottom, so it has to be called after the fields are in the layout.
void addButtons(QVBoxLayout* layout, QWidget* dialog, AppButton* confirm) {
    auto* cancel = new AppButton(texts::security::cancel(), dialog);
    cancel->setVariant(AppButton::Variant::text);
    // The route is looked up at the click: while the constructor runs, the dialog has not been
    // presented yet.
    cancel->setAction([dialog] { OverlayRoute::of(dialog)->dismiss(); });
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);
}

}  // namespace

QFuture<std::optional<QString>> AskPinDialog::show(QWidget* anchor, const QString& title) {
    return OverlayRoute::present<QString>(anchor, new AskPinDialog(title), OverlayRoute::Kind::dialog);
}

AskPinDialog::AskPinDialog(const QString& title) {
    auto* layout = dialogColumn(this, title);
    m_field = makePinField(texts::security::enterPin(), this);
    m_field->setAutofocus(true);
    layout->addWidget(m_field);
    m_confirm = new AppButton(texts::security::confirm(), this);
    // Shared by the button and Enter, so both deliver the same text, unchecked.
    auto finish = [this] { OverlayRoute::of(this)->finish(m_field->text()); };
    m_confirm->setAction(finish);
    connect(m_field, &AppTextField::submitted, this, finish);
    addButtons(layout, this, m_confirm);
}

QFuture<std::optional<QString>> NewPinDialog::show(QWidget* anchor) {
    return OverlayRoute::present<QString>(anchor, new NewPinDialog, OverlayRoute::Kind::dialog);
}

NewPinDialog::NewPinDialog() {
    auto* layout = dialogColumn(this, texts::security::setPin());
    m_first = makePinField(texts::security::newPin(), this);
    m_first->setAutofocus(true);
    m_first->setKeyboardAction(AppTextField::KeyboardAction::next);
    m_first->setValidator([](const QString& text) -> std::optional<QString> {
        // The field itself stops at six digits, so 4 to 6 pass: 123 is refused, 1234 accepted.
        if (text.size() < 4) return texts::security::enterDigits();
        return std::nullopt;
    });
    m_second = makePinField(texts::security::repeatPin(), this);
    // Reads the first field at the moment of validation, so a later edit there counts too.
    m_second->setValidator([this](const QString& text) -> std::optional<QString> {
        if (text != m_first->text()) return texts::security::pinsDontMatch();
        return std::nullopt;
    });
    connect(m_second, &AppTextField::submitted, this, [this] { save(); });
    layout->addWidget(m_first);
    layout->addWidget(m_second);
    auto* saveButton = new AppButton(texts::security::save(), this);
    saveButton->setAction([this] { save(); });
    addButtons(layout, this, saveButton);
}

// Both fields are validated before the results are combined, so both messages can appear at once:
// 12 and 13 are too short and also differ. On a failure the dialog stays open.
void NewPinDialog::save() {
    const bool first = m_first->validate();
    const bool second = m_second->validate();
    if (first && second) OverlayRoute::of(this)->finish(m_first->text());
}

}  // namespace borvik

#include "moc_pin_dialogs.cpp"
