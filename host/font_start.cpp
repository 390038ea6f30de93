#include "font_start.h"

#include "background_task.h"

#include <QDir>
#include <QFontDatabase>

#include <memory>

#ifdef BORVIK_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <clocale>
#endif

namespace borvik {

namespace {

std::unique_ptr<BackgroundTask>& fontconfigStart() {
    static std::unique_ptr<BackgroundTask> task;  // joined at the process's end at the latest
    return task;
}

} // namespace

void beginFontconfig() {
#ifdef BORVIK_HAS_FONTCONFIG
    if (fontconfigStart()) {
        return;
    }
    // QApplication sets the process's locale from the environment. Set here
    // first, its own call then changes nothing while fontconfig reads its
    // configuration on the other thread (it reads numbers by the locale's
    // rules). fontconfig takes its languages from the environment, not from
    // the locale, so it comes up as it would under QApplication.
    std::setlocale(LC_ALL, "");
    // Qt's font database then finds fontconfig's configuration in place and
    // uses it (FcInit() does nothing the second time).
    // 15 Dec 2026, startup_bench with 8 interleaved repetitions: 1.09-1.14x
    // the Qt-Widgets-only child with this, the app set up while Qt fills its
    // font database, libzip and libcrypto out of app.so and Qt Network and
    // PrintSupport out of the start; the same benchmark's pairs earlier that
    // morning, before all of these, 1.38-1.66x. Those four libraries have
    // since come back into the start (the archive routines into app.so,
    // connectivity and printing into the host): 16 Dec, 1.50x.
    fontconfigStart() = std::make_unique<BackgroundTask>([] { FcInit(); });
#endif
}

QStringList fillFontDatabase(const QString& bundledFontsDir) {
    if (const auto& start = fontconfigStart()) {
        start->wait();
    }
    QFontDatabase::families();
    return registerFontFiles(bundledFontsDir);
}

QStringList registerFontFiles(const QString& dir) {
    QStringList registered;
    const QDir folder(dir);
    const QStringList names =
        folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.absoluteFilePath(name);
        if (QFontDatabase::addApplicationFont(path) >= 0) {
            registered << path;
        }
    }
    return registered;
}

} // namespace borvik
