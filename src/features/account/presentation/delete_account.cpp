/*
 * Takes an account deletion from the Settings tile to its closing message. confirmAccountDeletion
 * has the unsent changes counted and asks about them, askPasswordThenDelete opens the dialog, and
 * deleteWithPassword calls the auth controller and reports. One finish callback travels through
 * all these steps and completes the shared promise, so every path has to call it exactly once.
 * Widgets are held by QPointer because a page can go while a step is pending; the container is a
 * plain pointer and must outlive the whole chain.
 */
#include "features/account/presentation/delete_account.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "features/auth/session_providers.h"
#include "features/auth/unsent_changes.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/account_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace borvik {

namespace t = texts::account;

namespace {

// A scroll body that asks for its content's wrapped height, up to half the
// window: a scroll area otherwise sizes itself from its content's unwrapped
// hint, which cuts a long explanation and the password field under it. In a
// short window the content still scrolls.
class FittingScrollBody : public QScrollArea {
public:
    explicit FittingScrollBody(QWidget* content, QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWidget(content);
        // A parent layout asks for heightForWidth() only when the size policy announces it;
        // without this flag the override below would have no effect.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // A content without a width-dependent height answers -1, and its size hint is used instead.
    // The cap is half the window but at least 120: content needing 400 gets 300 in a window 600
    // high, and 120 in one 200 high.
    int heightForWidth(int width) const override {
        const int wrapped = widget()->heightForWidth(width);
        const int needed = wrapped >= 0 ? wrapped : widget()->sizeHint().height();
        return std::min(needed, std::max(window()->height() / 2, 120));
    }
};

}  // namespace

// The result is whatever the dialog's buttons hand to finish(): a QString from Delete, or the
// empty std::any from Cancel, which arrives as no value.
QFuture<std::optional<QString>> DeleteAccountDialog::show(QWidget* anchor, bool owner) {
    return OverlayRoute::present<QString>(anchor, new DeleteAccountDialog(owner), OverlayRoute::Kind::dialog);
}

DeleteAccountDialog::DeleteAccountDialog(bool owner) {
    setObjectName(QStringLiteral("deleteAccountDialog"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);
    layout->addWidget(makeLabel(t::deleteAccount(), "headlineSmall", this));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_explanation = makeLabel(owner ? t::ownerExplanation() : t::sellerExplanation(), "bodyMedium", content);
    // Fixed to plain text so that QLabel does not guess from the wording whether to read it as
    // markup.
    m_explanation->setTextFormat(Qt::PlainText);
    m_explanation->setWordWrap(true);
    column->addWidget(m_explanation);
    m_password = new AppTextField(t::password(), content);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setObscured(true);
    m_password->setAutofocus(true);
    column->addWidget(m_password);
    layout->addWidget(new FittingScrollBody(content, this), 1);

    m_cancel = new AppButton(t::cancel(), this);
    m_cancel->setVariant(AppButton::Variant::text);
    m_cancel->setAction([this] { OverlayRoute::of(this)->finish(std::any()); });
    m_delete = new AppButton(t::remove(), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setVariant(AppButton::Variant::destructive);
    // The text goes out untrimmed and even when empty; the dialog does not judge it,
    // askPasswordThenDelete does.
    m_delete->setAction([this] { OverlayRoute::of(this)->finish(m_password->text()); });
    // Enter in the password field is the Delete button, as in every dialog
    // that ends in a password.
    connect(m_password, &AppTextField::submitted, this, [this] { m_delete->click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
}

QString DeleteAccountDialog::explanation() const { return m_explanation->text(); }

namespace {

// Converts to local time before taking the date, since the day can differ: an instant at 22:00 UTC
// on 1 May is already 2 May for a user at UTC+5.
QString purgeDay(const QDateTime& purgeAfter, const QString& localeTag) {
    return AppDate::day(purgeAfter.toLocalTime().date(), localeTag);
}

// Sends the deletion once the password is known; reports over `host`.
void deleteWithPassword(QPointer<QWidget> anchor, QPointer<QWidget> host, ProviderContainer* root,
                        const QString& password, std::function<void(bool)> finish) {
    // Read before the request starts and captured, so the date in the message keeps the locale
    // that was active when the password was given.
    const QString localeTag = activeLocaleTag();
    QFuture<QDateTime> deletion;
    try {
        AuthController* auth = authControllerOf(*root);
        if (!auth) throw std::logic_error("not signed in");
        deletion = auth->deleteAccount(password);
    } catch (...) {
        // A deletion that could not even start becomes a failed future, so it ends in the same
        // handler as a refusal from the service and finish is still called.
        deletion = QtFuture::makeExceptionalFuture<QDateTime>(std::current_exception());
    }
    // Bound to no screen: a successful deletion takes the Settings page away.
    andThen(deletion, [anchor, host, localeTag, finish](QFuture<QDateTime> done) {
        try {
            // result() rethrows the exception the future holds, which is what selects the branches
            // below.
            const QDateTime purgeAfter = done.result();
            if (host) AppSnackbar::info(host, t::deleted().arg(purgeDay(purgeAfter, localeTag)));
            finish(true);
        } catch (const LocalWipeFailed& failed) {
            // Here the account is already gone and only the local wipe failed, so the user still
            // learns the purge day and the outcome counts as deleted. This catch has to stay
            // before the general one, which would report the deletion itself as failed.
            if (host) AppSnackbar::error(host, t::deletedWipeFailed().arg(purgeDay(failed.purgeAfter(), localeTag)));
            reportUncaughtAt(std::current_exception(), QStringLiteral("account deletion wipe"));
            finish(true);
        } catch (...) {
            // A failure is shown at the row that started it, and only if that row still exists;
            // the two branches above need just the window.
            if (anchor) showWriteFailure(anchor, std::current_exception());
            finish(false);
        }
    });
}

void askPasswordThenDelete(QPointer<QWidget> anchor, ProviderContainer* root, std::function<void(bool)> finish) {
    if (!anchor) return finish(false);
    bool owner = false;
    try {
        // The role only chooses the dialog's explanation. If it cannot be read, the seller's text
        // is shown and the deletion can go on.
        owner = *root->read(isOwnerProvider);
    } catch (...) {
    }
    // The window is looked up now, while the anchor surely exists; after the deletion the anchor
    // may be gone and could no longer lead to it.
    QPointer<QWidget> host(anchor->window());
    andThen(DeleteAccountDialog::show(anchor, owner),
            [anchor, host, root, finish](const std::optional<QString>& password) {
                // Cancel, an empty password and a vanished row all end as not deleted, with
                // nothing sent to the service.
                if (!password || password->isEmpty() || !anchor) return finish(false);
                deleteWithPassword(anchor, host, root, *password, finish);
            });
}

}  // namespace

QFuture<bool> confirmAccountDeletion(QWidget* anchor, ProviderContainer& container, const UnsentCountSource& pending) {
    // Shared because finish is copied into several std::function objects, while QPromise can only
    // be moved. If every copy were dropped without a call, the promise's destructor would cancel
    // the future instead of giving it a value.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto finish = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    ProviderContainer* root = &container;
    // Unsent changes die with the local data: a seller's entries stay with
    // the owner only if they reached the service. Ask before losing them.
    whenUnsentCounted(
        anchor, container, pending,
        [root, finish](QPointer<QWidget> guard, std::optional<qint64> unsent) {
            // An optional without a value does not equal 0, so an unknown count falls through to
            // the question. A count of 0 goes straight to the password, 3 asks with the number,
            // and no value asks with the uncounted wording.
            if (unsent == 0) return askPasswordThenDelete(guard, root, finish);
            // Not knowing is no reason to skip the question.
            const QString question = unsent ? t::unsentBeforeDeletion(*unsent) : t::unsentUncountedBeforeDeletion();
            askFirst(
                guard, {t::deleteAccount(), question, t::remove(), true},
                [guard, root, finish] { askPasswordThenDelete(guard, root, finish); }, [finish] { finish(false); });
        },
        [finish] { finish(false); });
    return promise->future();
}

FrameTile* makeDeleteAccountTile(ProviderContainer& container) {
    auto* tile = new FrameTile(FrameIcon::bin, t::deleteAccount());
    tile->setObjectName(QStringLiteral("deleteAccountTile"));
    tile->setSubtitle(t::deleteSubtitle());
    // The tile is the context object, so the connection ends with it and the captured pointer is
    // not used after its destruction.
    QObject::connect(AppL10n::notifier(), &L10nNotifier::changed, tile, [tile] {
        tile->setTitle(t::deleteAccount());
        tile->setSubtitle(t::deleteSubtitle());
    });
    tile->setTone(FrameTile::Tone::error);
    ProviderContainer* root = &container;
    // The returned future can be dropped, as that does not cancel the work and the steps show
    // their own messages.
    tile->setAction([tile, root] { confirmAccountDeletion(tile, *root); });
    return tile;
}

}  // namespace borvik

#include "moc_delete_account.cpp"
