#include "features/backup/backup_feature_support.h"

#include "features/backup/presentation/backup_password_dialog.h"
#include "features/backup/presentation/backup_section.h"
#include "l10n/texts/backup_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/overlay_route.h"

#include <QFileDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>

namespace borvik::testing {
namespace {

class BackupSectionTest : public BackupFeatureFixture {
public:
    QWidget m_window;
    BackupSection* m_section = nullptr;

    void SetUp() override {
        BackupFeatureFixture::SetUp();
        m_window.resize(900, 700);
        m_window.show();
        showSection();
    }
    void TearDown() override {
        delete m_section;
        BackupFeatureFixture::TearDown();
    }
    void showSection() {
        delete m_section;
        m_section = new BackupSection(*m_container, &m_window);
        m_section->setGeometry(0, 0, 900, 300);
    }

    template <class Content>
    Content* openOverlay() {
        for (OverlayRoute* route : OverlayRoute::openOn(&m_window)) {
            if (auto* content = qobject_cast<Content*>(route->content())) return content;
        }
        return nullptr;
    }
    template <class Content>
    Content* waitForOverlay() {
        waitUntil([&] { return openOverlay<Content>() != nullptr; });
        return openOverlay<Content>();
    }
    QString waitForMessage() {
        waitUntil([&] { return AppSnackbar::visibleOn(m_section) != nullptr; });
        auto* bar = AppSnackbar::visibleOn(m_section);
        return bar ? bar->text() : QString();
    }
    // Whether the label saying `text` in the dialog is on screen whole,
    // inside its scrolling body and the dialog's panel.
    static bool shownWhole(QWidget* dialog, const QString& text) {
        QLabel* line = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text) line = label;
        }
        if (!line) return false;
        for (QWidget* clip = line->parentWidget(); clip; clip = clip->parentWidget()) {
            const QRect shown(line->mapTo(clip, QPoint(0, 0)), line->size());
            if (!clip->rect().contains(shown)) return false;
            if (clip->isWindow()) break;
        }
        return true;
    }
    // Picks the file, types the password and confirms it.
    void startRestoreWith(const QByteArray& bytes, const QString& password) {
        m_picked = bytes;
        m_section->startRestore();
        auto* dialog = waitForOverlay<BackupPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->repeatField(), nullptr);
        dialog->passwordField()->lineEdit()->setText(password);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    }
};

TEST_F(BackupSectionTest, onlyTheOwnerSeesTheDataBlock) {
    EXPECT_FALSE(m_section->isHidden());
    EXPECT_EQ(m_section->backupTile()->title(), "Backup (.bvk)");
    EXPECT_EQ(m_section->restoreTile()->title(), "Restore from backup");

    m_role = UserRole::seller;
    m_db.reset();
    delete m_section;
    m_section = nullptr;
    startContainer();
    showSection();
    EXPECT_TRUE(m_section->isHidden());
}

TEST_F(BackupSectionTest, passwordIsCheckedOnlyWhenMakingABackup) {
    struct Case {
        const char* name;
        bool create;
        QString first;
        QString repeat;
        std::optional<QString> result;  // none: the dialog stays open
        QString error;                  // shown under the field that failed
    };
    const Case cases[] = {
        {"fiveCharacters", true, "12345", "12345", std::nullopt, "Password must be at least 6 characters"},
        {"different", true, "123456", "123457", std::nullopt, "Passwords don't match"},
        {"keptAsTyped", true, " 12345 ", " 12345 ", QString(" 12345 "), {}},
        {"restoreTakesAnyText", false, "1", {}, QString("1"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFuture<std::optional<QString>> answer = BackupPasswordDialog::show(m_section, c.create);
        auto* dialog = waitForOverlay<BackupPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->passwordField()->lineEdit()->setText(c.first);
        if (c.create) dialog->repeatField()->lineEdit()->setText(c.repeat);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        settle();
        if (c.result) {
            ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
            EXPECT_EQ(answer.result(), c.result);
        } else {
            EXPECT_FALSE(answer.isFinished());
            const QString shown = dialog->passwordField()->errorText() + dialog->repeatField()->errorText();
            EXPECT_EQ(shown, c.error);
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
            EXPECT_EQ(answer.result(), std::nullopt);
        }
        settle();
    }
}

TEST_F(BackupSectionTest, aBackupThatCannotBeRestoredIsRefusedBeforeTheQuestion) {
    seed();
    struct Case {
        const char* name;
        QString shop;
        QString password;
        QString message;
    };
    const Case cases[] = {
        {"anotherShop", "shop-2", m_password, "This backup belongs to another shop. Log in with that account."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = exportBackup(m_password, c.shop);
        startRestoreWith(bytes, c.password);
        EXPECT_EQ(waitForMessage(), c.message);
        EXPECT_EQ(AppSnackbar::visibleOn(m_section)->tone(), AppSnackbar::Tone::error);
        // The question would open when the check ends, which is now.
        settle();
        EXPECT_EQ(openOverlay<ConfirmDialog>(), nullptr);
        AppSnackbar::visibleOn(m_section)->dismiss();
        settle();
    }
    EXPECT_TRUE(m_hold->events.isEmpty());
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
}

// The password is tried while its dialog is open: none typed asks for one,
// a wrong one says so under the field; either way the dialog and the file
// chosen stay, and the right password then goes on to the question.
TEST_F(BackupSectionTest, anEmptyOrWrongPasswordKeepsTheDialogAndTheChosenFile) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    m_picked = bytes;
    m_section->startRestore();
    auto* dialog = waitForOverlay<BackupPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    m_picked.reset();  // a second pick would find no file
    struct Attempt {
        const char* name;
        QString password;
        QString error;
    };
    const Attempt attempts[] = {
        {"empty", QString(), texts::backup::enterPassword()},
        {"wrong", QStringLiteral("not-the-password"), texts::backup::wrongPassword()},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.name);
        dialog->passwordField()->lineEdit()->setText(a.password);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialog->passwordField()->errorText().isEmpty(); }));
        settle();
        EXPECT_EQ(dialog->passwordField()->errorText(), a.error);
        // The dialog grows for the error line: it is read whole, not left
        // below the dialog's edge to be scrolled to.
        EXPECT_TRUE(waitUntil([&] { return shownWhole(dialog, a.error); })) << "the error line is cut off";
        EXPECT_EQ(openOverlay<BackupPasswordDialog>(), dialog);
        EXPECT_EQ(AppSnackbar::visibleOn(m_section), nullptr);
        EXPECT_EQ(openOverlay<ConfirmDialog>(), nullptr);
    }
    // Typing again clears the verdict; the right password opens the question.
    dialog->passwordField()->lineEdit()->setText(m_password);
    EXPECT_TRUE(dialog->passwordField()->errorText().isEmpty());
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    auto* question = waitForOverlay<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(openOverlay<BackupPasswordDialog>(), nullptr);
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_hold->events.isEmpty());
}

// The two rows are reached by Tab like the other rows of Settings, and show
// it: a row holding the keyboard is drawn apart from one that does not.
TEST_F(BackupSectionTest, aRowReachedByTabShowsItHasTheKeyboard) {
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    for (BackupTile* tile : {m_section->backupTile(), m_section->restoreTile()}) {
        SCOPED_TRACE(tile->title().toStdString());
        m_window.setFocus();
        const QImage resting = tile->grab().toImage();
        tile->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(tile->hasFocus());
        EXPECT_NE(tile->grab().toImage(), resting);
    }
}

// A backup made from the keyboard: Enter on its row, the password twice,
// the file saved in the save dialog. Then the keyboard is back on the row,
// not lost with the dialogs that came and went.
TEST_F(BackupSectionTest, theKeyboardComesBackToTheRowOnceTheBackupIsSaved) {
    m_saveThroughDialog = true;
    QApplication::setActiveWindow(&m_window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    m_section->backupTile()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_section->backupTile(), Qt::Key_Return);
    auto* dialog = waitForOverlay<BackupPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == dialog->passwordField()->lineEdit(); }));
    QTest::keyClicks(QApplication::focusWidget(), m_password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), dialog->repeatField()->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), m_password);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QFileDialog* files = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        files = m_window.findChild<QFileDialog*>(QStringLiteral("saveCopyDialog"));
        return files && files->isVisible();
    }));
    files->selectFile(m_root.filePath(QStringLiteral("copy.bvk")));
    static_cast<QDialog*>(files)->accept();  // Save, as the dialog's button does
    EXPECT_EQ(waitForMessage(), texts::backup::backupReady());
    // The desktop hands the window the keyboard back once the save dialog
    // has gone; the window gives it to the row, not to nothing.
    QApplication::setActiveWindow(&m_window);
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == m_section->backupTile(); }))
        << "the keyboard is at "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
}

// The restore's file dialog offers backups first, then every file.
TEST_F(BackupSectionTest, theRestoreFileDialogOffersBackupsFirst) {
    ProviderContainer plain;
    QFuture<std::optional<QByteArray>> picked = (*plain.read(backupFilePickerProvider))(m_section);
    QFileDialog* files = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (files = m_window.findChild<QFileDialog*>()) != nullptr; }));
    EXPECT_EQ(files->nameFilters(), (QStringList{QStringLiteral("Borvik backups (*.bvk)"), QStringLiteral("All files (*)")}));
    files->reject();
    ASSERT_TRUE(waitUntil([&] { return picked.isFinished(); }));
    EXPECT_EQ(picked.result(), std::nullopt);
}

TEST_F(BackupSectionTest, aBackupSaysItIsBeingMadeUntilTheFileIsReady) {
    seed();
    // The worker is kept busy, as a large ledger's copy keeps it, until the
    // test has looked.
    auto gate = std::make_shared<QSemaphore>();
    QFuture<void> busy = m_db->read([gate](Connection&) { gate->acquire(); });
    const auto openGate = qScopeGuard([&] {
        if (!busy.isFinished()) gate->release();
    });
    m_section->startBackup();
    auto* dialog = waitForOverlay<BackupPasswordDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->passwordField()->lineEdit()->setText(m_password);
    dialog->repeatField()->lineEdit()->setText(m_password);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    const auto progressText = [&]() -> QString {
        for (OverlayRoute* route : OverlayRoute::openOn(&m_window)) {
            if (auto* label = route->findChild<QLabel*>(QStringLiteral("workProgressText"))) return label->text();
        }
        return {};
    };
    ASSERT_TRUE(waitUntil([&] { return !progressText().isEmpty(); })) << "nothing says a backup is being made";
    EXPECT_EQ(progressText(), texts::backup::makingBackup());
    gate->release();
    EXPECT_EQ(waitForMessage(), texts::backup::backupReady());
    EXPECT_EQ(m_shared.size(), 1);
    EXPECT_TRUE(OverlayRoute::openOn(&m_window).isEmpty()) << "the progress stays open";
}

TEST_F(BackupSectionTest, confirmedRestoreReplacesTheDataAndSaysSo) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    addCustomer(QStringLiteral("Soli"));

    // Refused first: nothing happens.
    startRestoreWith(bytes, m_password);
    auto* question = waitForOverlay<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(m_hold->events.isEmpty());
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Soli", "Vali"}));

    startRestoreWith(bytes, m_password);
    question = waitForOverlay<ConfirmDialog>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->confirmButton()->label(), "Restore from backup");
    // A backup made today still names its day.
    const QRegularExpression madeOn(QStringLiteral("The backup was made on \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\\."));
    QStringList texts;
    for (QLabel* label : question->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join(u'|').contains(madeOn)) << texts.join(u'|').toStdString();
    QTest::mouseClick(question->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(waitForMessage(), "Restored. Syncing with the server has started.");
    EXPECT_TRUE(OverlayRoute::openOn(&m_window).isEmpty()) << "the progress stays open";
    EXPECT_EQ(m_hold->events, (QStringList{"hold", "release", "fullReload"}));
    useContainerDatabase();
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
}

}  // namespace
}  // namespace borvik::testing
