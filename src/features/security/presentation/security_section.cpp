/*
 * Shows the PIN and auto-lock settings and runs the flows that set, change and remove the PIN. A
 * flow is a chain of futures: for change and remove a check of the current PIN comes first, then
 * the write, then afterPinChange(), which reloads the state and reports. The future a flow returns
 * says only that it is over, not whether it succeeded or was cancelled. refresh() redraws the rows
 * from the providers and runs again whenever one of them or the language changes.
 */
#include "features/security/presentation/security_section.h"

#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "features/security/presentation/pin_dialogs.h"
#include "features/security/security_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/security_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/write_report.h"

#include <QComboBox>
#include <QLabel>
#include <QPromise>
#include <QVBoxLayout>

namespace borvik {

namespace {

constexpr int kMinuteChoices[] = {0, 1, 5, 15};

// Zero and below read as off, in line with the lock gate, which does not lock for idleness at such
// values.
QString minutesLabel(int minutes) {
    return minutes <= 0 ? texts::security::off() : texts::security::minutes(minutes);
}

// QPromise can be moved but not copied, so it is shared: the callbacks of a flow each keep a copy
// of the pointer, and the promise lives until the last of them is gone.
std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

}  // namespace

SecuritySection::SecuritySection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("securitySection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = makeFrameHeading(QString(), this);
    layout->addWidget(m_title);
    m_set = new FrameTile(FrameIcon::pinPad, QString(), this);
    m_set->setAction([this] { runSet(); });
    m_change = new FrameTile(FrameIcon::pinPad, QString(), this);
    m_change->setAction([this] { runChange(); });
    m_remove = new FrameTile(FrameIcon::lockOpen, QString(), this);
    m_remove->setAction([this] { runRemove(); });
    m_autoLock = new FrameTile(FrameIcon::timer, QString(), this);
    m_minutes = new QComboBox(m_autoLock);
    m_minutes->setObjectName(QStringLiteral("autoLockMinutes"));
    m_autoLock->setTrailing(m_minutes);
    // activated comes only from a choice by the user, so the index that refresh() sets is not
    // written back. The value stored is the item's data, not its position: index 2 stores 5
    // minutes.
    connect(m_minutes, &QComboBox::activated, this, guarded(QStringLiteral("auto-lock"), [this](int index) {
                m_container.read(autoLockMinutesProvider)->set(m_minutes->itemData(index).toInt());
            }));
    for (FrameTile* tile : {m_set, m_change, m_remove, m_autoLock}) layout->addWidget(tile);
    layout->addWidget(makeFrameDivider(this));

    m_container.listen(pinExistsProvider, this, [this] { refresh(); });
    m_container.listen(autoLockMinutesProvider, this, [this] { refresh(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &SecuritySection::retranslate);
    // Fills the titles and, through refresh(), the list and the visible rows, so it needs all the
    // tiles and the combo box to exist.
    retranslate();
}

void SecuritySection::retranslate() {
    m_title->setText(texts::security::security());
    m_set->setTitle(texts::security::setPin());
    m_change->setTitle(texts::security::changePin());
    m_remove->setTitle(texts::security::removePin());
    m_autoLock->setTitle(texts::security::autoLock());
    refresh();
}

// Without a known answer the PIN counts as not set, so only the row for setting one is shown. The
// change, remove and auto-lock rows appear together once a PIN is there.
void SecuritySection::refresh() {
    bool pinSet = false;
    int minutes = AutoLockController::kDefault;
    try {
        pinSet = m_container.read(pinExistsProvider)->state().valueOr(false);
        minutes = m_container.read(autoLockMinutesProvider)->state();
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("security section"));
    }
    m_set->setVisible(!pinSet);
    m_change->setVisible(pinSet);
    m_remove->setVisible(pinSet);
    m_autoLock->setVisible(pinSet);

    // Clearing and refilling the list moves its current index; the blocker keeps those signals
    // from going out.
    const QSignalBlocker block(m_minutes);
    m_minutes->clear();
    for (int choice : kMinuteChoices) m_minutes->addItem(minutesLabel(choice), choice);
    // A stored value the list does not offer is still shown as it is.
    if (m_minutes->findData(minutes) < 0) m_minutes->addItem(minutesLabel(minutes), minutes);
    // The value is in the list by now: a stored 5 selects index 2, while a stored 10 was added
    // last and selects index 4.
    m_minutes->setCurrentIndex(m_minutes->findData(minutes));
}

// Does not ask for the current PIN; runChange() does that before it comes here. A cancelled dialog
// ends the flow with nothing written.
QFuture<void> SecuritySection::runSet() {
    auto promise = startedPromise();
    thenOn(NewPinDialog::show(this), this, [this, promise](std::optional<QString> pin) {
        if (!pin) return promise->finish();
        QFuture<void> change;
        try {
            change = m_container.read(pinLockProvider)->setPin(*pin);
        } catch (...) {
            // A throw before the write starts is turned into a failed future, so it is reported
            // the same way as a write that fails later.
            change = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        afterPinChange(texts::security::pinSet(), change, promise);
    });
    return promise->future();
}

// The old PIN stays in force until the new one is written, so cancelling the second dialog leaves
// it as it was. The outer promise finishes only after the whole of runSet().
QFuture<void> SecuritySection::runChange() {
    auto promise = startedPromise();
    thenOn(verifyCurrent(), this, [this, promise](bool ok) {
        if (!ok) return promise->finish();
        thenOn(runSet(), this, [promise] { promise->finish(); });
    });
    return promise->future();
}

QFuture<void> SecuritySection::runRemove() {
    auto promise = startedPromise();
    thenOn(verifyCurrent(), this, [this, promise](bool ok) {
        // False covers a cancel, a wrong PIN, a lock-out and a failed check; verifyCurrent() has
        // already shown the message where there is one.
        if (!ok) return promise->finish();
        QFuture<void> change;
        try {
            change = m_container.read(pinLockProvider)->clear();
        } catch (...) {
            change = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        afterPinChange(texts::security::pinRemoved(), change, promise);
    });
    return promise->future();
}

// Takes a write the caller has already started, or a future that already holds its failure, and
// finishes the promise on success and on failure alike.
void SecuritySection::afterPinChange(const QString& success, QFuture<void> change,
                                     std::shared_ptr<QPromise<void>> promise) {
    // Whatever happened, the stored state is read again, and the running
    // program stays unlocked; then the outcome is shown.
    auto reload = [this] {
        runGuarded(QStringLiteral("PIN change"), [&] {
            m_container.invalidate(pinExistsProvider);
            m_container.read(lockControllerProvider)->refreshWithoutLocking();
        });
    };
    // The first callable only hands over the running future; it does not start the write a second
    // time.
    runWrite<void>(
        this, [change] { return change; },
        [this, reload, success, promise] {
            reload();
            AppSnackbar::success(this, success);
            promise->finish();
        },
        [this, reload, promise](const std::exception_ptr& failure) {
            reload();
            showWriteFailure(this, failure);
            promise->finish();
        });
}

// Gives true only for an accepted PIN. Each other way out gives false, so a caller can go on from
// true alone.
QFuture<bool> SecuritySection::verifyCurrent() {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    // To be called once on each path, as it also finishes the promise; that is why the calls below
    // return at once.
    auto answer = [promise](bool value) {
        promise->addResult(value);
        promise->finish();
    };
    thenOn(AskPinDialog::show(this, texts::security::currentPin()), this, [this, answer](std::optional<QString> pin) {
        if (!pin) return answer(false);
        QFuture<PinVerdict> verdict;
        try {
            verdict = m_container.read(pinLockProvider)->verify(*pin);  // as entered, not trimmed
        } catch (...) {
            verdict = QtFuture::makeExceptionalFuture<PinVerdict>(std::current_exception());
        }
        thenOn(verdict, this, [this, answer](QFuture<PinVerdict> done) {
            PinVerdict v;
            try {
                // result() rethrows a stored failure, including the one wrapped just above.
                v = done.result();
            } catch (...) {
                // An unreadable store: neither yes nor a message.
                reportUncaughtAt(std::current_exception(), QStringLiteral("verify PIN"));
                return answer(false);
            }
            switch (v.kind) {
            case PinVerdict::Kind::accepted:
                return answer(true);
            case PinVerdict::Kind::rejected:
                AppSnackbar::error(this, texts::security::wrongPin(v.attemptsLeft));
                return answer(false);
            case PinVerdict::Kind::lockedOut:
                // Whole seconds, rounded down: 30500 ms is shown as 30. The message is shown once
                // and does not count down as on the lock screen.
                AppSnackbar::error(this, texts::security::lockedOut(v.waitMs / 1000));
                return answer(false);
            }
            // Reached only for a kind outside the three cases, so the waiting flow still gets an
            // answer.
            answer(false);
        });
    });
    return promise->future();
}

}  // namespace borvik

#include "moc_security_section.cpp"
