/*
 * Builds a dialog that sets key combinations beside their meanings. The constructor turns each
 * pair from lines() into a grid row, and the close button finishes the route that show() put the
 * dialog on. Texts are read once, at construction, so an open dialog keeps the language it was
 * built in. The list is independent of the shortcuts registered in installAppShortcuts(), so a key
 * changed there must be changed here too.
 */
#include "features/shell/keyboard_shortcuts_dialog.h"

#include "l10n/texts/shared_texts.h"
#include "l10n/texts/shell_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"

#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::shell;

QList<std::pair<QString, QString>> KeyboardShortcutsDialog::lines() {
    // NativeText writes the keys as the platform does: Ctrl+N on Windows and Linux, the Command
    // symbol with N on macOS.
    const auto keys = [](const QKeySequence& sequence) { return sequence.toString(QKeySequence::NativeText); };
    return {
        {keys(QKeySequence(Qt::CTRL | Qt::Key_N)), t::keysNewCustomer()},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_D)), t::keysNewDebt()},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_P)), t::keysNewPayment()},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_F)), t::keysSearch()},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_M)), t::keysVoice()},
        {keys(QKeySequence(Qt::CTRL | Qt::Key_Return)), t::keysSave()},
        {keys(QKeySequence(Qt::Key_Return)), t::keysEnter()},
        {keys(QKeySequence(Qt::Key_Tab)) + QStringLiteral(" / ") + keys(QKeySequence(Qt::SHIFT | Qt::Key_Tab)),
         t::keysTab()},
        {keys(QKeySequence(Qt::Key_Escape)), t::keysEscape()},
    };
}

QFuture<std::optional<bool>> KeyboardShortcutsDialog::show(QWidget* anchor) {
    // The constructor is private, so other code can open the dialog only through here.
    return OverlayRoute::present<bool>(anchor, new KeyboardShortcutsDialog, OverlayRoute::Kind::dialog);
}

KeyboardShortcutsDialog::KeyboardShortcutsDialog() {
    setObjectName(QStringLiteral("keyboardShortcuts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(makeLabel(t::keyboardShortcuts(), "headlineSmall", this));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);
    int row = 0;
    for (const auto& [keys, what] : lines()) {
        auto* keyLabel = makeLabel(keys, "labelLarge", this);
        auto* whatLabel = makeLabel(what, "bodyMedium", this);
        whatLabel->setWordWrap(true);
        grid->addWidget(keyLabel, row, 0, Qt::AlignTop);
        grid->addWidget(whatLabel, row, 1);
        ++row;
    }
    // The spare width goes to the descriptions, which wrap; the key column stays as wide as its
    // longest entry.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    auto* close = new AppButton(texts::shared::close(), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setVariant(AppButton::Variant::text);
    close->setAction([this] {
        // The route is looked up on the press because the dialog is not yet on one while it is
        // being constructed. Without a route the button does nothing.
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(true);
    });
    layout->addWidget(close, 0, Qt::AlignRight);
    // The button takes the keyboard as the dialog opens: Enter or Escape closes it.
    setFocusProxy(close);
}

}  // namespace borvik

#include "moc_keyboard_shortcuts_dialog.cpp"
