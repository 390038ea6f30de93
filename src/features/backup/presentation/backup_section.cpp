/*
 * Shows the owner two Settings rows, one to make a backup and one to restore it, and runs the
 * steps behind them. A backup asks for a password, then exports under a progress overlay that
 * closes once the file is made. A restore picks a file, tries the password on it, asks for
 * confirmation with the backup's date, and then replaces the database under a similar overlay. The
 * steps are chained through futures, and their failures end in showFailure(). The user cannot
 * dismiss the progress overlay, so the code that opens it must close it on success, failure and
 * cancellation alike.
 */
#include "features/backup/presentation/backup_section.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "features/auth/session_providers.h"
#include "features/backup/backup_actions.h"
#include "features/backup/presentation/backup_password_dialog.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/backup_texts.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/write_report.h"

#include <QException>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

namespace {

// There is no default case, so a compiler that checks enum switches can point here when a problem
// is added. The empty string is for a value outside the enumerators.
QString problemText(BackupProblem problem) {
    switch (problem) {
    case BackupProblem::notABackup: return texts::backup::notABackup();
    case BackupProblem::wrongPassword: return texts::backup::wrongPassword();
    case BackupProblem::newerSchema: return texts::backup::newerSchema();
    case BackupProblem::differentShop: return texts::backup::differentShop();
    }
    return QString();
}

// Covers the window while a restore runs; nothing dismisses it but the
// restore's end.
// A spinner and what is being done, until the work ends.
OverlayRoute* openWorkProgress(QWidget* anchor, const QString& what) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(24, 24, 24, 24);
    row->addWidget(new ProgressSpinner(24, 3, content));
    row->addSpacing(20);
    auto* text = new QLabel(what, content);
    text->setObjectName(QStringLiteral("workProgressText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // The route can be null, and the caller then gets null back. The guard refuses every attempt
    // to dismiss it, so the caller has to call finish() however its work ends.
    OverlayRoute* route = OverlayRoute::open(anchor, content, OverlayRoute::Kind::dialog);
    if (route) route->setPopGuard([] { return false; });
    return route;
}

}  // namespace

// ---- BackupTile -------------------------------------------------------------

BackupTile::BackupTile(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    // A plain QFrame takes no focus; this lets Tab and a click give it the keyboard, which
    // keyPressEvent() depends on.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QString());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    m_icon = new QLabel(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setProperty("textStyle", textStyleName(TextStyleRole::bodyLarge));
    m_subtitle = new QLabel(this);
    m_subtitle->setWordWrap(true);
    m_subtitle->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
}

void BackupTile::setTexts(const QString& title, const QString& subtitle) {
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // An empty subtitle is hidden so that it takes no line of its own; the restore row has none.
    m_subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleName(title);
}

void BackupTile::setIcon(const QPixmap& icon) { m_icon->setPixmap(icon); }

QString BackupTile::title() const { return m_title->text(); }

// Counts as a click only if the left button is let go inside the row. On a row 300 wide, a press
// dragged to x = 310 and released there does nothing.
void BackupTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void BackupTile::paintEvent(QPaintEvent* event) {
    // Shaded under the pointer and while it has the keyboard, as the other
    // rows of Settings are: a row reached by Tab must show that Enter is on it.
    if (underMouse() || hasFocus()) {
        QColor shade = AppTheme::current().colors.onSurface;
        shade.setAlphaF(0.06);
        // The temporary painter ends with this statement. It must be gone before
        // QFrame::paintEvent() runs, since a widget may have only one active painter at a time.
        QPainter(this).fillRect(rect(), shade);
    }
    QFrame::paintEvent(event);
}

// paintEvent() looks at underMouse(), but a plain widget is not repainted when the pointer enters
// or leaves, so both handlers ask for it. Focus changes need no override, as QWidget repaints on
// those itself.
void BackupTile::enterEvent(QEnterEvent* event) {
    update();
    QFrame::enterEvent(event);
}

void BackupTile::leaveEvent(QEvent* event) {
    update();
    QFrame::leaveEvent(event);
}

// Key_Return is the main key and Key_Enter the keypad's. These keys stop here; others go to the
// base class, which leaves them for the parent widget.
void BackupTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

// ---- BackupSection ------------------------------------------------------------

BackupSection::BackupSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setProperty("textStyle", textStyleName(TextStyleRole::titleSmall));
    m_title->setProperty("tone", QStringLiteral("primary"));
    m_title->setContentsMargins(16, 8, 16, 4);
    column->addWidget(m_title);
    m_backup = new BackupTile(this);
    m_restore = new BackupTile(this);
    column->addWidget(m_backup);
    column->addWidget(m_restore);
    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);  // the theme's one-pixel line
    divider->setFixedHeight(1);
    column->addWidget(divider);

    connect(m_backup, &BackupTile::clicked, this, &BackupSection::startBackup);
    connect(m_restore, &BackupTile::clicked, this, &BackupSection::startRestore);
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &BackupSection::retranslate);
    // A theme change needs the full refresh too: the icons are pixmaps drawn in a theme colour and
    // do not follow it by themselves.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &BackupSection::retranslate);
    m_container.listen(isOwnerProvider, this, [this] { refreshVisibility(); });
    // The labels and icons are still empty here. These two calls set the first state; the
    // connections above take care of later changes.
    retranslate();
    refreshVisibility();
}

void BackupSection::retranslate() {
    namespace t = texts::backup;
    m_title->setText(t::sectionTitle());
    m_backup->setTexts(t::backupTitle(), t::backupSubtitle());
    m_restore->setTexts(t::restoreTitle(), QString());
    const QColor color = AppTheme::current().colors.onSurfaceVariant;
    m_backup->setIcon(appIconPixmap(AppIcon::archive, 24, color));
    m_restore->setIcon(appIconPixmap(AppIcon::unarchive, 24, color));
}

// A missing value hides the section just as false does, so it appears only once the user is known
// to be the owner.
void BackupSection::refreshVisibility() {
    const auto owner = m_container.read(isOwnerProvider);
    setVisible(owner && *owner);
}

void BackupSection::showFailure(const std::exception_ptr& error) {
    if (const auto problem = backupProblemOf(error)) {
        AppSnackbar::error(this, problemText(*problem));
        return;
    }
    // Unexpected failures are shown too; nothing is swallowed.
    showWriteFailure(this, error);
}

// The row may have been hidden while a dialog was open, for instance when the user stopped being
// the owner, and then the focus is left alone.
void BackupSection::returnKeyboardTo(QWidget* row) {
    // The save and open dialogs are windows of their own: once they have
    // gone, the window's keyboard would rest on nothing and Tab would start
    // again at the top. A dialog of the app still open keeps it.
    if (!row->isVisible() || !OverlayRoute::openOn(OverlayHost::hostFor(this)).isEmpty()) return;
    row->setFocus(Qt::OtherFocusReason);
}

void BackupSection::startBackup() {
    thenOn(BackupPasswordDialog::show(this, true), this, [this](std::optional<QString> password) {
        if (!password) return;
        // A large ledger's copy takes seconds: say so until the file is
        // ready to be saved.
        QPointer<OverlayRoute> progress = openWorkProgress(this, texts::backup::makingBackup());
        // A successful export can call this twice, when the file is made and again at the end. The
        // QPointer turns null once the route is destroyed, so a late call does not touch a dead
        // object.
        const auto closeProgress = [progress] {
            if (progress) progress->finish({});
        };
        // Cancellation gets closeProgress as well: an ending that ran neither callback would
        // otherwise leave the overlay over the window.
        onCanceledOn(
            runWrite<std::optional<QString>>(
                this,
                [this, password, closeProgress] { return exportBackup(m_container, *password, this, closeProgress); },
                [this, closeProgress](const std::optional<QString>& saved) {
                    // Closed first, because returnKeyboardTo() gives up while an overlay is open
                    // on this window.
                    closeProgress();
                    returnKeyboardTo(m_backup);
                    // Without a path the user cancelled the save or nobody was signed in, so no
                    // success is claimed.
                    if (saved) AppSnackbar::success(this, texts::backup::backupReady());
                },
                [this, closeProgress](const std::exception_ptr& error) {
                    closeProgress();
                    returnKeyboardTo(m_backup);
                    showFailure(error);
                }),
            this, closeProgress);
    });
}

void BackupSection::startRestore() {
    QFuture<std::optional<QByteArray>> picked;
    // The picker can fail at once, before there is a future, or later through the future. This
    // block catches the first case and the one in the handler the second.
    try {
        picked = (*m_container.read(backupFilePickerProvider))(this);
    } catch (...) {
        showFailure(std::current_exception());
        return;
    }
    whenDone(picked, this, [this](QFuture<std::optional<QByteArray>>& done) {
        std::optional<QByteArray> bytes;
        try {
            bytes = done.result();
        } catch (...) {
            showFailure(std::current_exception());
            return;
        }
        if (!bytes) return returnKeyboardTo(m_restore);
        // The password is tried on the file while its dialog is open: a
        // wrong one is said there, and the chosen file waits for the next.
        auto madeAt = std::make_shared<QDateTime>();
        // Each try reads the same file; QByteArray copies share their data. A successful
        // inspection stores the creation time in madeAt, and the dialog gives a password only
        // after such a success, so the time is set when confirmAndRestore() gets it.
        const auto check = [this, bytes, madeAt](const QString& password) {
            return thenOn(inspectBackup(m_container, *bytes, password), this,
                          [madeAt](const BackupInfo& info) { *madeAt = info.createdAt; });
        };
        whenDone(BackupPasswordDialog::showForRestore(this, check, [this](const std::exception_ptr& error) { showFailure(error); }),
                 this, [this, bytes, madeAt](QFuture<std::optional<QString>>& answered) {
                     const std::optional<QString> password = answered.result();
                     // No password means a cancelled dialog or a refused file; in the second case
                     // the error goes to showFailure() through the callback above.
                     if (password) confirmAndRestore(*bytes, *password, *madeAt);
                     else returnKeyboardTo(m_restore);
                 });
    });
}

void BackupSection::confirmAndRestore(const QByteArray& bytes, const QString& password, const QDateTime& createdAt) {
    namespace t = texts::backup;
    // The day always, even today's: "made on 12:24" reads as no date at all.
    const QDateTime local = createdAt.toLocalTime();
    const QString locale = AppL10n::of().localeName();
    // Day and clock both come from the local time: a backup made at 23:30 UTC on 5 March is shown
    // as half past midnight on 6 March at UTC+1.
    const QString date = AppDate::day(local.date(), locale) + QLatin1Char(' ') + AppDate::clock(local, locale);
    // The work lambda copies bytes and password, because the question is answered after this
    // method has returned and its reference parameters may be gone.
    confirmThenWrite<void>(
        this, {t::restoreTitle(), t::restoreConfirm().arg(date), t::restoreTitle(), true},
        [this, bytes, password]() -> QFuture<void> {
            QPointer<OverlayRoute> progress = openWorkProgress(this, texts::backup::restoring());
            QFuture<void> restore;
            // If restoreBackup() throws at once, the continuation below is never attached, so the
            // overlay is closed here before the error goes on.
            try {
                restore = restoreBackup(m_container, bytes, password);
            } catch (...) {
                if (progress) progress->finish({});
                throw;
            }
            // Bound to the container, not the section: the progress closes
            // even if the recreated database rebuilt the screen around it.
            return thenOn(restore, &m_container, [progress](QFuture<void> done) {
                // Must come before waitForFinished(), which rethrows a failed restore; in the
                // other order a failure would leave the overlay open.
                if (progress) progress->finish({});
                done.waitForFinished();  // a failure goes on to the report
            });
        },
        [this] {
            returnKeyboardTo(m_restore);
            AppSnackbar::success(this, texts::backup::restored());
        },
        [this](const std::exception_ptr& error) {
            returnKeyboardTo(m_restore);
            showFailure(error);
        });
}

}  // namespace borvik

#include "moc_backup_section.cpp"
