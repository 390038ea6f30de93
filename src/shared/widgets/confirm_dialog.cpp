/*
 * Asks a yes-or-no question in an overlay route and delivers the answer as a future. The static
 * entry point builds the widget and presents it; either button ends the route with its own bool,
 * which travels back through the future. A route that ends without a result counts as a refusal,
 * so callers handle a plain bool.
 */
#include "shared/widgets/confirm_dialog.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/overlay_route.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

QFuture<bool> ConfirmDialog::show(QWidget* anchor, const QString& title, const QString& message,
                                  const QString& confirmLabel, bool destructive) {
    auto* dialog = new ConfirmDialog(title, message, confirmLabel, destructive);
    // The route yields true, false or nothing; value_or turns nothing into false, so a dismissed
    // question never reads as a yes.
    return andThen(OverlayRoute::present<bool>(anchor, dialog, OverlayRoute::Kind::dialog),
                   [](std::optional<bool> answer) { return answer.value_or(false); });
}

ConfirmDialog::ConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                             bool destructive) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    // Titles and messages may carry names and notes users typed: never markup.
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
    titleLabel->setWordWrap(true);
    auto* messageLabel = new QLabel(message, this);
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setProperty("textStyle", textStyleName(TextStyleRole::bodyMedium));
    messageLabel->setProperty("tone", QStringLiteral("variant"));
    messageLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);

    m_cancel = new AppButton(texts::shared::cancel(), this);
    m_cancel->setVariant(AppButton::Variant::text);
    // The route is looked up at the press, not here: while the constructor runs, show has not yet
    // handed the dialog to present, so there is no route to find.
    m_cancel->setAction([this] { OverlayRoute::of(this)->finish(false); });
    m_confirm = new AppButton(confirmLabel, this);
    // Without the flag the button keeps AppButton's default variant; the flag changes the look,
    // not the answer.
    if (destructive) m_confirm->setVariant(AppButton::Variant::destructive);
    m_confirm->setAction([this] { OverlayRoute::of(this)->finish(true); });
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The question opens on its safe answer: Enter keeps what is there, and
    // only a deliberate Tab (or a click) reaches the confirm button.
    setFocusProxy(m_cancel);
}

}  // namespace borvik

#include "moc_confirm_dialog.cpp"
