/*
 * Builds the PIN entry laid over a locked program and turns each answer of the lock controller
 * into what the user sees. A typed PIN goes through submit() to the controller, and the verdict
 * comes back later to showVerdict(), which leaves the screen for the gate to remove, shows the
 * attempts left or starts a countdown. m_secondsLeft above zero is what marks a lock-out:
 * submit(), setError() and retranslate() read it, so it has to be up to date before setError() is
 * called. Logging out removes the PIN first and then ends the session, in steps that do not need
 * the screen to be alive.
 */
#include "features/security/presentation/lock_screen.h"

#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "features/auth/session_providers.h"
#include "features/security/presentation/pin_field.h"
#include "features/security/security_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/security_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

namespace {

// A small padlock in the given colour.
QPixmap lockIcon(const QColor& color, int size, qreal dpr) {
    // The pixmap is sized in device pixels but drawn in logical ones: size 16 at a ratio of 1.5
    // gives 24 by 24 pixels, while the shapes below still count from 0 to 16. The ratio has to be
    // set before the painter opens.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPen pen(color, s * 0.1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, so 180 * 16 is the upper half of the
    // ellipse. It ends at 0.35 of the height, and the two lines carry it down to the body's top
    // edge at 0.45.
    p.drawArc(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.5), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.3, s * 0.35), QPointF(s * 0.3, s * 0.45));
    p.drawLine(QPointF(s * 0.7, s * 0.35), QPointF(s * 0.7, s * 0.45));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.45, s * 0.6, s * 0.45), s * 0.08, s * 0.08);
    return pixmap;
}

// The surface behind the column; painted from the theme.
class SurfaceBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), AppTheme::current().colors.surface);
    }
};

}  // namespace

// Labels and buttons are created with empty texts; retranslate() fills them in the last step, once
// each widget it writes to exists.
LockScreen::LockScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("lockScreen"));
    // Presses that no child handles stop here and do not travel up to the gate.
    setAttribute(Qt::WA_NoMousePropagation);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* surface = new SurfaceBackground;
    outer->addWidget(makeScrollBody(surface, this));

    auto* centre = new QHBoxLayout(surface);
    centre->setContentsMargins(32, 32, 32, 32);
    auto* columnWidget = new QWidget(surface);
    columnWidget->setMaximumWidth(360);
    centre->addStretch(1);
    // The stretch of 100 against 1 gives the column nearly the whole width until it reaches its
    // maximum of 360; the sides share the rest. With 936 pixels between the margins, each side
    // gets 288.
    centre->addWidget(columnWidget, 100);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addStretch(1);

    m_avatar = new CustomerAvatar(QString(), 48, columnWidget);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_name = new QLabel(columnWidget);
    m_name->setObjectName(QStringLiteral("lockUserName"));
    m_name->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    column->addWidget(m_name);
    // Writes to m_avatar and m_name, so it can run only after both are created.
    showUser();
    // At start the lock can be decided before the stored session is read.
    m_container.listen(currentSessionProvider, this, [this] { showUser(); });

    auto* productRow = new QHBoxLayout;
    productRow->setSpacing(6);
    auto* icon = new QLabel(columnWidget);
    icon->setPixmap(lockIcon(AppTheme::current().colors.onSurfaceVariant, 16, devicePixelRatioF()));
    m_product = new QLabel(columnWidget);
    m_product->setProperty("textStyle", textStyleName(TextStyleRole::labelMedium));
    productRow->addStretch(1);
    productRow->addWidget(icon);
    productRow->addWidget(m_product);
    productRow->addStretch(1);
    column->addLayout(productRow);
    column->addSpacing(12);

    m_pin = makePinField(QString(), columnWidget);
    m_pin->setAutofocus(true);
    m_pin->lineEdit()->setAlignment(Qt::AlignCenter);
    QFont big = m_pin->lineEdit()->font();
    big.setPixelSize(24);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    m_pin->lineEdit()->setFont(big);
    connect(m_pin, &AppTextField::submitted, this, [this] { submit(); });
    column->addWidget(m_pin);

    m_unlock = new AppButton(QString(), columnWidget);
    m_unlock->setFullWidth(true);
    m_unlock->setAction([this] { submit(); });
    column->addWidget(m_unlock);
    m_logOut = new AppButton(QString(), columnWidget);
    m_logOut->setVariant(AppButton::Variant::text);
    m_logOut->setAction([this] { confirmLogOut(); });
    column->addWidget(m_logOut);
    column->addStretch(1);

    m_countdown.setInterval(1000);
    connect(&m_countdown, &QTimer::timeout, this, [this] { countdownTick(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &LockScreen::retranslate);
    retranslate();
}

QString LockScreen::errorText() const { return m_pin->errorText(); }

// With no session, an empty full name or a read that throws, the product's name stands in, so the
// avatar and the label are not left blank.
void LockScreen::showUser() {
    std::optional<Session> session;
    try {
        session = *m_container.read(currentSessionProvider);
    } catch (...) {
    }
    const QString fullName = session ? session->user.fullName : QString();
    const QString shown = fullName.isEmpty() ? texts::security::productName() : fullName;
    m_avatar->setName(shown);
    m_name->setText(shown);
}

// Shows the message by installing a validator that ignores the text and returns it, then
// validating at once; an empty error gives no message and so clears the old one. It also enables
// or disables the entry from m_secondsLeft, which makes it the step that both begins and ends a
// lock-out on screen.
void LockScreen::setError(const QString& error) {
    const bool lockedOut = m_secondsLeft > 0;
    m_pin->setValidator([error](const QString&) -> std::optional<QString> {
        if (error.isEmpty()) return std::nullopt;
        return error;
    });
    m_pin->validate();
    m_pin->setEnabled(!lockedOut);
    m_unlock->setEnabled(!lockedOut);
    // The action is taken off during a lock-out, so it has to be put back here when the lock-out
    // is over.
    if (!lockedOut) m_unlock->setAction([this] { submit(); });
    else m_unlock->setAction({});
}

// Reached from the button and from Enter in the field, so the lock-out and the running check are
// tested here for both.
void LockScreen::submit() {
    if (m_secondsLeft > 0 || m_checking) return;
    const QString pin = m_pin->text().trimmed();
    // An empty field is a stray Enter, not a guess: it costs no attempt.
    if (pin.isEmpty()) {
        m_pin->setFocus();
        return;
    }
    QFuture<PinVerdict> verdict;
    try {
        verdict = m_container.read(lockControllerProvider)->unlock(pin);
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("unlock"));
        return;
    }
    // Set only once the check is under way: the early return above leaves it false, so a start
    // that throws does not block the next try.
    m_checking = true;
    // A verify that fails gives no verdict: the screen stays as it is and the
    // failure goes to the error reporting.
    thenOn(verdict, this, [this](QFuture<PinVerdict> done) {
        // Cleared before the result is read, because result() rethrows a stored failure and the
        // field would otherwise accept no further PIN.
        m_checking = false;
        try {
            showVerdict(done.result());
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("unlock"));
        }
    });
}

void LockScreen::showVerdict(const PinVerdict& verdict) {
    switch (verdict.kind) {
    case PinVerdict::Kind::accepted:
        return;  // the gate, now unlocked, removes the screen
    case PinVerdict::Kind::rejected:
        m_pin->setText(QString());
        // Kept so that retranslate() can build the same message again in another language.
        m_attemptsLeft = verdict.attemptsLeft;
        setError(texts::security::wrongPin(verdict.attemptsLeft));
        return;
    case PinVerdict::Kind::lockedOut:
        m_pin->setText(QString());
        startCountdown(verdict.waitMs);
        return;
    }
}

void LockScreen::startCountdown(qint64 waitMs) {
    m_countdown.stop();
    m_attemptsLeft = 0;
    // Whole seconds, held between 1 and 3600: 30500 ms gives 30, 400 ms would give 0 and is raised
    // to 1. It is set before setError(), which disables the field by it.
    m_secondsLeft = int(qBound(qint64(1), waitMs / 1000, qint64(3600)));
    setError(texts::security::lockedOut(m_secondsLeft));
    m_countdown.start();
}

// From 2, the first tick shows 1 and the second reaches 0, clears the message and opens the field
// again. A call with no countdown running changes nothing but stops the timer.
void LockScreen::countdownTick() {
    if (m_secondsLeft <= 0) {
        m_countdown.stop();
        return;
    }
    --m_secondsLeft;
    if (m_secondsLeft == 0) {
        m_countdown.stop();
        setError(QString());
        // Focus comes after setError() has enabled the field, since a disabled widget takes none.
        m_pin->setFocus();
        return;
    }
    setError(texts::security::lockedOut(m_secondsLeft));
}

void LockScreen::confirmLogOut() {
    askFirst(this,
             {texts::security::logOutOfAccount(), texts::security::forgotPin(), texts::security::logOutOfAccount(), true},
             [this] {
                 // The later steps hold this pointer and not the screen, which may be gone before
                 // they run.
                 ProviderContainer* container = &m_container;
                 QFuture<void> cleared;
                 try {
                     cleared = container->read(pinLockProvider)->clear();
                 } catch (...) {
                     // A throw becomes a failed future, so both kinds of failure end in the same
                     // handler below.
                     cleared = QtFuture::makeExceptionalFuture<void>(std::current_exception());
                 }
                 // The log-out goes on even when the PIN could not be removed:
                 // the user asked to leave, and the next sign-in is the way
                 // back. Bound to the container: the log-out takes this screen away.
                 thenOn(cleared, container, [container](QFuture<void> done) {
                     try {
                         // Called for its rethrow: this is how a failed clear() reaches the catch.
                         done.waitForFinished();
                     } catch (...) {
                         reportUncaughtAt(std::current_exception(), QStringLiteral("remove PIN"));
                     }
                     container->invalidate(pinExistsProvider);
                     signOut(*container);
                     container->read(lockControllerProvider)->refreshWithoutLocking();
                 });
             });
}

void LockScreen::retranslate() {
    m_product->setText(texts::security::productName());
    m_pin->setLabel(texts::security::enterPin());
    m_unlock->setLabel(texts::security::unlock());
    m_logOut->setLabel(texts::security::logOutOfAccount());
    // A message on show is finished text and has to be built again from its number. The lock-out
    // comes first; the wrong-PIN message returns only if one is still displayed.
    if (m_secondsLeft > 0) setError(texts::security::lockedOut(m_secondsLeft));
    else if (m_attemptsLeft > 0 && !errorText().isEmpty()) setError(texts::security::wrongPin(m_attemptsLeft));
}

}  // namespace borvik

#include "moc_lock_screen.cpp"
