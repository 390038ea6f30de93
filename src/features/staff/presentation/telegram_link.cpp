/*
 * Shows a link code in a dialog, after fetching it from the service. showTelegramLink() sends the
 * request through runWrite, wraps the answer in a TelegramLinkDialog presented on an OverlayRoute,
 * and finishes one shared promise when the dialog closes or the request fails. The dialog keeps
 * the code as a member because its buttons read the link from it when clicked.
 * makeTelegramSettingsTile() builds the tile that starts this flow without a customer.
 */
#include "features/staff/presentation/telegram_link.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "features/staff/staff_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/staff_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/service_link.h"
#include "shared/widgets/write_report.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::staff;

TelegramLinkDialog::TelegramLinkDialog(ProviderContainer& container, TelegramLinkCode code, bool forCustomer)
    : m_container(container), m_code(std::move(code)) {
    setObjectName(QStringLiteral("telegramLinkDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(12);
    column->addWidget(makeLabel(forCustomer ? t::telegramCustomer() : t::telegramShop(), "titleLarge", this));
    auto* note = makeLabel(forCustomer ? t::telegramCustomerNote() : t::telegramShopNote(), "bodyMedium", this);
    note->setWordWrap(true);
    column->addWidget(note);
    auto* codeLabel = makeLabel(m_code.code, "headlineMedium", this);
    codeLabel->setObjectName(QStringLiteral("linkCode"));
    QFont font = codeLabel->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    codeLabel->setFont(font);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(codeLabel);
    // The link is optional. Without it m_link, m_copy and m_open stay null, and the dialog shows
    // the code, the hint and the close button.
    if (m_code.deepLink) {
        // The link itself, to read out or copy by hand: "send the link" with
        // no link in sight leaves the user guessing.
        m_link = makeLabel(*m_code.deepLink, "bodyMedium", this);
        m_link->setObjectName(QStringLiteral("deepLink"));
        // Plain text keeps QLabel from reading markup into a string that came from the service.
        m_link->setTextFormat(Qt::PlainText);
        m_link->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_link->setAlignment(Qt::AlignCenter);
        m_link->setWordWrap(true);
        column->addWidget(m_link);
    }
    // Without a bot named by the service there is nobody to message: say so
    // rather than name a placeholder.
    const bool bot = m_code.botUsername && !m_code.botUsername->trimmed().isEmpty();
    // Both values go into one arg() call, which fills the places in a single pass. Chained calls
    // could replace a percent sign and digit that happen to stand in the name.
    m_hint = makeLabel(bot ? t::telegramHint().arg(*m_code.botUsername, m_code.code) : t::noBotConfigured(), "bodySmall",
                       this);
    m_hint->setObjectName(QStringLiteral("telegramHint"));
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (m_code.deepLink) {
        m_copy = new AppButton(t::copyLink(), this);
        m_copy->setVariant(AppButton::Variant::text);
        // The dereference needs no check: the button exists only when the link is set, and m_code
        // is not changed after construction.
        m_copy->setAction([this] {
            QGuiApplication::clipboard()->setText(*m_code.deepLink);
            AppSnackbar::success(this, t::linkCopied());
        });
        buttons->addWidget(m_copy);
        // For a customer the link can be copied but not opened from here, so openButton() returns
        // null in that case too.
        if (!forCustomer) {
            m_open = new AppButton(t::openBot(), this);
            m_open->setVariant(AppButton::Variant::text);
            m_open->setAction([this] { openServiceLink(this, m_container, *m_code.deepLink); });
            buttons->addWidget(m_open);
        }
    }
    m_close = new AppButton(t::close(), this);
    m_close->setAction([this] {
        // Finishing the route completes the future that showTelegramLink() waits on. Outside a
        // route there is nothing to finish and the click does nothing.
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(true);
    });
    buttons->addWidget(m_close);
    column->addLayout(buttons);
}

QString TelegramLinkDialog::hint() const { return m_hint->text(); }

QString TelegramLinkDialog::link() const { return m_link ? m_link->text() : QString(); }

QFuture<void> showTelegramLink(QWidget* anchor, ProviderContainer& container, const std::optional<QString>& customerId) {
    // QPromise can only be moved, while several callbacks below need the same one, so they share
    // it through a pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto finish = [promise] { promise->finish(); };
    // The anchor can be destroyed while the request is under way; the guard then turns null and
    // the callbacks can tell.
    QPointer<QWidget> guard(anchor);
    ProviderContainer* root = &container;
    const bool forCustomer = customerId.has_value();
    // A canceled run finishes the promise as well, so that a caller waiting on the returned future
    // is not left hanging.
    onCanceledOn(
        runWrite<TelegramLinkCode>(
            anchor, [root, customerId] { return root->read(managementApiProvider)->telegramLinkCode(customerId); },
            [guard, root, forCustomer, finish](TelegramLinkCode code) {
                // With the anchor gone there is no place for a dialog, but the promise still has
                // to finish.
                if (!guard) return finish();
                // The route's result is ignored: closed with a value or without one, the dialog is
                // done and the promise finishes.
                andThen(OverlayRoute::present<bool>(guard, new TelegramLinkDialog(*root, std::move(code), forCustomer),
                                                    OverlayRoute::Kind::dialog),
                        [finish](const std::optional<bool>&) { finish(); });
            },
            [guard, finish](const std::exception_ptr& error) {
                showWriteFailure(guard, error);
                finish();
            }),
        nullptr, [finish] { finish(); });
    return promise->future();
}

FrameTile* makeTelegramSettingsTile(ProviderContainer& container) {
    auto* tile = new FrameTile(FrameIcon::chat, t::telegramShop());
    tile->setObjectName(QStringLiteral("telegramTile"));
    tile->setSubtitle(t::telegramTileNote());
    // The tile is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    QObject::connect(AppL10n::notifier(), &L10nNotifier::changed, tile, [tile] {
        tile->setTitle(t::telegramShop());
        tile->setSubtitle(t::telegramTileNote());
    });
    tile->setChevron(true);
    ProviderContainer* root = &container;
    // Leaving out the customer id asks for the shop's own code. The returned future is dropped,
    // since the tile has nothing to do once the dialog closes.
    tile->setAction([tile, root] { showTelegramLink(tile, *root); });
    return tile;
}

}  // namespace borvik

#include "moc_telegram_link.cpp"
