/*
 * Runs the Qt implementations of the platform services against real widgets, files and environment
 * variables. Connectivity and link handling are checked mainly through tables fed to free
 * functions that make the decision, followed by a call on the real object. The window manager
 * tests share a fixture and follow a close from the widget through the closeRequested signal to
 * the app's answer. The preview test has to close a modal dialog from inside its own event loop,
 * so its timer must be running before preview is called.
 */
#include "plugins/qt_connectivity.h"
#include "plugins/qt_printing.h"
#include "plugins/qt_share.h"
#include "plugins/qt_system_tray.h"
#include "plugins/qt_url_launcher.h"
#include "plugins/qt_window_manager.h"

#include <QApplication>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

TEST(QtConnectivityTest, reportsAConnectionUnlessThePlatformSaysItIsOffline) {
    struct Case {
        std::optional<Reachability> reachability;
        Medium medium;
        QList<ConnectionKind> expected;
    };
    // Reachability is judged before the medium: Disconnected gives None even when the medium says
    // WiFi. Site and Local count as connected although they fall short of Online, and a missing or
    // unknown reachability is taken as a connection of kind Other.
    const Case cases[] = {
        {std::nullopt, Medium::Unknown, {ConnectionKind::Other}},          // no backend at all
        {Reachability::Unknown, Medium::Unknown, {ConnectionKind::Other}},
        {Reachability::Disconnected, Medium::WiFi, {ConnectionKind::None}},
        {Reachability::Online, Medium::WiFi, {ConnectionKind::Wifi}},
        {Reachability::Online, Medium::Ethernet, {ConnectionKind::Ethernet}},
        {Reachability::Site, Medium::Cellular, {ConnectionKind::Mobile}},
        {Reachability::Local, Medium::Bluetooth, {ConnectionKind::Bluetooth}},
        {Reachability::Online, Medium::Unknown, {ConnectionKind::Other}},
    };
    for (const Case& c : cases) {
        // The failure text prints -1 for a missing reachability, which sets it apart from Unknown,
        // whose enum value is 0.
        EXPECT_EQ(connectionKindsFor(c.reachability, c.medium), c.expected)
            << "reachability " << (c.reachability ? static_cast<int>(*c.reachability) : -1) << ", medium "
            << static_cast<int>(c.medium);
    }
    // The real answer depends on the machine running the test, so only its shape is checked: being
    // offline is an entry of kind None, not an empty list.
    EXPECT_FALSE(QtConnectivity().current().isEmpty());
}

TEST(QtUrlLauncherTest, opensOnlyWebPhoneSmsAndMailLinks) {
    struct Case {
        const char* url;
        bool launchable;
    };
    // Mail links are held to a short list of parameters: subject and body pass in either case, and
    // one other name refuses the whole link, even without a value. Names are compared after
    // percent decoding, so %61ttach is refused as attach. A bare scheme with no host, number or
    // address after it is refused too.
    const Case cases[] = {
        {"https://t.me/share/url?url=&text=Salom%20aka", true},
        {"https://wa.me/998901234567?text=Salom", true},
        {"http://example.com/app/version.json", true},
        {"tel:+998901234567", true},
        {"sms:+998901234567?body=Qarz%20eslatmasi", true},
        {"mailto:shop@example.com", true},
        {"mailto:shop@example.com?subject=Qarz&body=Salom%20aka", true},
        {"mailto:shop@example.com?SUBJECT=Qarz", true},
        {"mailto:shop@example.com?attach=/home/user/.ssh/id_rsa", false},
        {"mailto:shop@example.com?subject=Qarz&attachment=~/borvik.sqlite", false},
        {"mailto:shop@example.com?%61ttach=/etc/passwd", false},
        {"mailto:shop@example.com?bcc=other@example.com", false},
        {"mailto:shop@example.com?body=x&attach", false},
        {"mailto:", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ms-settings:display", false},
        {"https://", false},
        {"tel:", false},
        {"not a url at all", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLaunchableUrl(QUrl(QString::fromUtf8(c.url))), c.launchable) << c.url;
    }
    // The launcher itself must apply the same rule and report the refusal through its return
    // value.
    EXPECT_FALSE(QtUrlLauncher().openUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
}

// The desktop's MIME database stands in as a script on PATH: one that knows
// no sms handler, then one that names a program.
TEST(QtUrlLauncherTest, anSmsLinkNoProgramTakesIsNotOpened) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    // Truncate lets the second call replace the first answer. The ASSERTs inside leave only this
    // lambda, so a failure here is recorded but the test goes on.
    const auto writeXdgMime = [&](const QByteArray& answer) {
        QFile script(bin.filePath(QStringLiteral("xdg-mime")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n" + answer);
        // Closed before anyone runs it: the text has to reach the disk, and Linux will not execute
        // a file that is still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    const QByteArray oldPath = qgetenv("PATH");
    // The directory goes in front so that this script is found before an installed xdg-mime.
    qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
    // Both scripts exit with success, so it is the empty output, not the exit code, that must be
    // read as no handler.
    writeXdgMime("exit 0\n");
    EXPECT_FALSE(hasHandlerFor(QStringLiteral("sms")));
    // The link passes the table above, so the false here comes from the missing handler.
    EXPECT_FALSE(QtUrlLauncher().openUrl(QUrl(QStringLiteral("sms:+998901234567?body=Salom"))));
    writeXdgMime("echo org.example.Messages.desktop\n");
    EXPECT_TRUE(hasHandlerFor(QStringLiteral("sms")));
    // PATH belongs to the whole process and would otherwise still name the temporary directory in
    // later tests.
    qputenv("PATH", oldPath);
}

class QtWindowManagerTest : public ::testing::Test {
protected:
    QWidget window;
    // Takes the address of window, so it must stay declared after it: it is then built later and
    // destroyed earlier.
    QtWindowManager manager{&window};
};

TEST_F(QtWindowManagerTest, aPreventedCloseOnlyTellsTheAppAndTheWindowStays) {
    QSignalSpy closes(&manager, &WindowManager::closeRequested);
    manager.show();
    manager.setPreventClose(true);

    // QWidget::close returns false when the close event was ignored, which is how the prevention
    // shows here.
    EXPECT_FALSE(window.close());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(window.isVisible());

    manager.setPreventClose(false);
    EXPECT_TRUE(window.close());
    // An allowed close is reported too, so the signal alone does not tell the app whether the
    // window stays.
    EXPECT_EQ(closes.count(), 2);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtWindowManagerTest, destroyClosesEvenAPreventedWindowWithoutAskingTheApp) {
    QSignalSpy closes(&manager, &WindowManager::closeRequested);
    manager.show();
    manager.setPreventClose(true);
    manager.destroy();
    EXPECT_FALSE(window.isVisible());
    // No signal may come from destroy, since an app may call destroy from its closeRequested
    // handler, as the next test does.
    EXPECT_EQ(closes.count(), 0);
}

TEST_F(QtWindowManagerTest, anAppThatDestroysOnAPreventedCloseClosesAtTheFirstClick) {
    // As the desktop shell does when the tray icon vanished after the close
    // was intercepted.
    QObject::connect(&manager, &WindowManager::closeRequested, &manager, [this] { manager.destroy(); });
    manager.show();
    manager.setPreventClose(true);
    // The handler runs inside this call, because the signal is delivered directly on the same
    // thread. Prevention is still on, yet close must return true since the window was given up
    // meanwhile.
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(QtWindowManagerTest, optionsAndBoundsAreLogicalPixelsThatRoundTrip) {
    manager.setOptions({QStringLiteral("Borvik"), QSizeF(1280, 800), QSizeF(1000, 650), false});
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Borvik"));
    EXPECT_EQ(window.minimumSize(), QSize(1000, 650));
    EXPECT_EQ(manager.bounds().size(), QSizeF(1280, 800));

    // Below the minimum size the window keeps the minimum.
    manager.setBounds(QRectF(120, 80, 800, 900));
    // Each side is limited by itself: the width 800 is raised to 1000, while the height 900 is
    // above 650 and stays.
    EXPECT_EQ(manager.bounds(), QRectF(120, 80, 1000, 900));

    manager.setBounds(QRectF(200.4, 150.6, 1100, 700));
    const QRectF saved = manager.bounds();
    // Positions are rounded to whole pixels, 200.4 to 200 and 150.6 to 151. Setting the rounded
    // bounds again must change nothing, or a window would drift with each save and restore.
    EXPECT_EQ(saved, QRectF(200, 151, 1100, 700));
    manager.setBounds(saved);
    EXPECT_EQ(manager.bounds(), saved);
}

TEST_F(QtWindowManagerTest, movesAndResizesAreReported) {
    QSignalSpy moves(&manager, &WindowManager::moved);
    QSignalSpy resizes(&manager, &WindowManager::resized);
    manager.show();
    manager.setBounds(QRectF(50, 60, 1000, 700));
    // Gives pending move and resize events a chance to arrive. The counts are lower bounds because
    // showing the window may add events of its own.
    QCoreApplication::processEvents();
    EXPECT_GE(moves.count(), 1);
    EXPECT_GE(resizes.count(), 1);
}

TEST(QtSystemTrayTest, anUnreadableIconFileIsRefused) {
    QTemporaryDir dir;
    QtSystemTray tray;
    EXPECT_FALSE(tray.setIcon(dir.filePath(QStringLiteral("missing.ico"))));
    // A path that exists but is a directory must fail just like the missing file.
    EXPECT_FALSE(tray.setIcon(dir.path()));
}

TEST(QtShareTest, nothingOrAMissingFileCannotBeShared) {
    QTemporaryDir dir;
    QtShare share;
    EXPECT_FALSE(share.shareFiles({}, QStringLiteral("application/octet-stream"), QString()));
    EXPECT_FALSE(share.shareFiles({dir.filePath(QStringLiteral("backup.bvk"))},
                                  QStringLiteral("application/octet-stream"), QString()));
}

// The statement's preview: the document is painted into the dialog, which
// opens over the host window when the app names no parent, and a renderer
// that throws only leaves the preview empty.
TEST(QtPrintingTest, thePreviewPaintsTheDocumentOverTheHostWindow) {
    QWidget hostWindow;
    QtPrinting printing(&hostWindow);
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "a renderer that throws" : "a renderer that draws");
        int renders = 0;
        const DocumentRenderer render = [&](QPagedPaintDevice& device) {
            // Counted before the throw, so the check for at least one render holds in both rounds.
            ++renders;
            if (throws) {
                throw std::runtime_error("no page");
            }
            QPainter painter(&device);
            painter.drawText(QPointF(20, 20), QStringLiteral("Hisob-varaq"));
        };
        // Starts as null in each round, so a dialog that was never seen fails the comparison with
        // the host window.
        QWidget* dialogParent = nullptr;
        QString dialogTitle;
        // The preview is modal: close it from its own event loop once it is up.
        QTimer closer;
        // The timer repeats, so a tick that comes before the dialog is visible does no harm: a
        // later one finds it.
        closer.setInterval(10);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QPrintPreviewDialog*>(widget); dialog && dialog->isVisible()) {
                    dialogParent = dialog->parentWidget();
                    dialogTitle = dialog->windowTitle();
                    // Ends the dialog's loop and lets preview return. Parent and title are copied
                    // first, as the dialog may be gone by then.
                    dialog->reject();
                }
            }
        });
        closer.start();
        printing.preview(QStringLiteral("statement"), render, nullptr);
        // A lower bound, since a preview may paint its document more than once.
        EXPECT_GE(renders, 1);
        EXPECT_EQ(dialogParent, &hostWindow);
        EXPECT_EQ(dialogTitle, QStringLiteral("statement"));
    }
}

} // namespace
} // namespace borvik
