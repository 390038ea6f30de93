#include "startup/app_startup.h"

#include "core/desktop/window_bounds.h"
#include "core/files/private_temp.h"
#include "core/errors/client_error_reporter.h"
#include "core/errors/error_presentation.h"
#include "core/router/app_navigator.h"
#include "core/router/guarded_build.h"
#include "core/state/provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/program_end.h"
#include "data/remote/api_client.h"
#include "features/reports/statement_pdf.h"
#include "l10n/app_l10n.h"
#include "network/qt_http_transport.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/screen_information.h"
#include "platform/window_manager.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/crash_screen.h"
#include "startup/app_composition.h"
#include "startup/borvik_app.h"
#include "startup/frame_on_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <utility>

namespace borvik {

namespace {

constexpr QSizeF defaultSize{1280, 800};
constexpr QSizeF minimumSize{1000, 650};
// The title bar and edges a window manager puts around the content: the
// content leaves room for them, so the whole window fits the screen.
constexpr QSizeF kFrameRoom{0, 32};
// How long the first page waits for the window's first frame on screen before
// it is built all the same (a window that is covered or minimised is not drawn).
constexpr std::chrono::milliseconds kPageWaitsForScreenAtMost{250};

// The shop service's address: the same setting the service client uses.
// Reports carry customer data, so they follow the client's rule: https, or
// plain http to this machine only.
QUrl serviceBaseUrl() {
    const QUrl url = ServiceAddress::configured();
    return ServiceAddress::problem(url) ? QUrl() : url;
}

QList<QRect> screenAreas(EngineContext& context) {
    QList<QRect> areas;
    if (auto* screens = context.plugins().get<ScreenInformation>()) {
        for (const ScreenInfo& screen : screens->screens()) {
            areas << screen.availableGeometry;
        }
    }
    if (areas.isEmpty()) {
        for (QScreen* screen : QGuiApplication::screens()) {
            areas << screen->availableGeometry();
        }
    }
    return areas;
}

QPointer<QWidget>& errorBarAnchor() {
    static QPointer<QWidget> root;
    return root;
}

void installErrorPresentation() {
    // Step 2: a failed build shows the crash screen in that element's place.
    CrashScreen::installCrashScreen();
    // Step 3: the reporter, then the error snackbar for what nothing else handled.
    const QUrl service = serviceBaseUrl();
    if (service.isValid() && !service.host().isEmpty()) {
        auto* reporter = new ErrorReporter(service, qtHttpTransport(), qApp);
        reporter->install();
    }
    ErrorHooks::UncaughtHandler report = ErrorHooks::uncaughtHandler();
    ErrorHooks::setUncaughtHandler([report](std::exception_ptr error, const std::optional<QString>& stack) {
        const bool handled = report ? report(error, stack) : true;
        if (QWidget* root = errorBarAnchor()) {
            AppSnackbar::error(root, ErrorPresentation::describeError(error, AppL10n::of().kind()));
        }
        return handled;
    });
}

}  // namespace

QRectF fitWindowToArea(const QRectF& bounds, const QRectF& area) {
    if (area.isEmpty()) return bounds;
    const QSizeF room = (area.size() - kFrameRoom).expandedTo(QSizeF(1, 1));
    const QSizeF size = bounds.size().boundedTo(room);
    const double left = std::clamp(bounds.left(), area.left(), area.left() + room.width() - size.width());
    const double top = std::clamp(bounds.top(), area.top(), area.top() + room.height() - size.height());
    return {QPointF(left, top), size};
}

QRectF openingArea(const std::optional<QRectF>& savedBounds, const QList<QRect>& areas) {
    if (areas.isEmpty()) return {};
    if (!savedBounds) return areas.first();
    // The screen that holds most of the saved window.
    QRect best = areas.first();
    double bestOverlap = -1;
    for (const QRect& area : areas) {
        const QRectF overlap = QRectF(area).intersected(*savedBounds);
        const double size = overlap.isEmpty() ? 0 : overlap.width() * overlap.height();
        if (size > bestOverlap) {
            best = area;
            bestOverlap = size;
        }
    }
    return best;
}

WindowOptions startupWindowOptions(const std::optional<QRectF>& savedBounds, const QRectF& screenArea) {
    WindowOptions options;
    options.title = QStringLiteral("Borvik");
    const QSizeF size = savedBounds ? savedBounds->size() : defaultSize;
    options.size = fitWindowToArea(QRectF(screenArea.topLeft(), size), screenArea).size();
    options.center = !savedBounds;
    // A screen smaller than the usual minimum still takes the whole window.
    options.minimumSize = minimumSize.boundedTo(*options.size);
    return options;
}

std::optional<QRectF> savedWindowBounds(const QString& boundsFilePath, EngineContext& context) {
    try {
        auto saved = WindowBounds(boundsFilePath).load();
        if (!saved) return std::nullopt;
        const QList<QRect> areas = screenAreas(context);
        if (!WindowBounds::isReachable(*saved, areas)) {
            return std::nullopt;  // left behind on a screen that is gone
        }
        // Saved on a larger screen (or at another resolution): fitted again.
        return fitWindowToArea(*saved, openingArea(saved, areas));
    } catch (...) {
        return std::nullopt;
    }
}

int startBorvik(EngineContext* context) {
    if (!context) {
        return 1;
    }
    installErrorPresentation();
    // Long work under way when the window closes is cancelled, not waited for.
    watchProgramEnd();
    // A run that was killed may have left an export, a statement or a backup
    // (the whole ledger) in the private folder; the host lets one copy run
    // per user, so nothing else is using it now.
    try {
        PrivateTempFolder::emptyAtStart();
    } catch (const std::exception& error) {
        qWarning("the private temporary folder could not be emptied: %s", error.what());
    }
    const QString fontsDir = context->paths().assetsDir + QStringLiteral("/fonts");
    StatementPdf::setFontsDir(fontsDir);
    // The host fills the font database beside this start, and registers the
    // app's faces with it; whichever it could not are registered here. Run
    // where the app first needs text, or at the latest once the root is built
    // (a failed build shows the crash screen instead).
    bool fontsReady = false;
    auto readyFonts = [context, &fontsDir, &fontsReady] {
        if (std::exchange(fontsReady, true)) {
            return;
        }
        AppTheme::loadFonts(fontsDir, context->waitForFonts());
    };

    // Step 4: the window. Its options are applied before the app is built.
    WindowManager* window = context->plugins().get<WindowManager>();
    const auto saved = savedWindowBounds(WindowBounds::defaultFilePath(), *context);
    if (window) {
        window->setOptions(startupWindowOptions(saved, openingArea(saved, screenAreas(*context))));
        QPointer<WindowManager> guardedWindow = window;
        context->onFirstFrame([guardedWindow, saved] {
            try {
                if (!guardedWindow) {
                    return;
                }
                if (saved) {
                    guardedWindow->setPosition(saved->topLeft());
                }
                guardedWindow->show();
                guardedWindow->focus();
            } catch (...) {
                ErrorHooks::reportUncaught(std::current_exception());
            }
        });
    }

    // Step 5: the root container, holding the app as composed, and the app root.
    auto* container = new ProviderContainer(appComposition(context), nullptr, qApp);
    ProviderContainer::setRoot(container);
    // Built in its place in the window: the host adopts it there without
    // moving it, so the style sheet is not applied to the whole tree twice.
    QPointer<QWidget> place = context->rootViewParent();
    QWidget* root = buildGuarded(QStringLiteral("app root"),
                                 [container, place, &readyFonts] { return new BorvikApp(*container, place, readyFonts); });
    readyFonts();
    // Error bars open where every other bar does: inside the gates.
    auto* app = qobject_cast<BorvikApp*>(root);
    errorBarAnchor() = app ? app->overlayHost() : root;
    if (app && app->navigator()) {
        // The stored session's load may report before the first frame is
        // drawn; the page it leads to is built only once the window shows
        // that frame: the splash, or the lock gate's cover over it. The host
        // draws the first frame while the window is still hidden and the
        // window is shown in the first-frame work above, so building the page
        // at the first frame would still keep the window blank until the
        // page was built. 15 Dec 2026, startup_bench pairs, with the host's
        // off-screen drawing cut to one pixel: 52.7-55.9 -> 37.3-40.9 ms to
        // the first frame, the Qt-Widgets-only child 19-22 ms.
        QPointer<AppNavigator> navigator = app->navigator();
        navigator->hold();
        QPointer<QWidget> view = root;
        context->onFirstFrame([navigator, view] {
            afterFrameOnScreen(view, kPageWaitsForScreenAtMost, [navigator] {
                if (navigator) {
                    navigator->release();
                }
            });
        });
    }
    context->setRootView(root);
    return 0;
}

}  // namespace borvik
