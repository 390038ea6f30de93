/*
 * Checks that connectivity and printing stay out of the process until something needs them. The
 * loading tests copy a service module into a folder of their own, build a deferred service on that
 * path, and ask the dynamic loader before and after the first use whether the file is mapped.
 * setConnection reaches into the same loaded module to change what it reports, and
 * CountingRenderer shows whether a print really drew. The last tests cover modules that cannot be
 * used, the registered services, and the modules the build makes.
 */
#include "plugins/deferred_services.h"
#include "plugins/plugin_registrations.h"
#include "plugins/service_modules.h"

#include <QFile>
#include <QLibrary>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace borvik {
namespace {

// Whether the dynamic loader has the file mapped, asked without loading it.
bool isMapped(const QString& path) {
#ifdef Q_OS_WIN
    return GetModuleHandleW(reinterpret_cast<const wchar_t*>(path.utf16())) != nullptr;
#else
    // RTLD_NOLOAD gives a handle only for a library already in the process, but that handle counts
    // as one more reference, so it is given back at once.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) {
        dlclose(handle);
    }
    return handle != nullptr;
#endif
}

// A fresh copy of the test's service module under `name`: a file the process
// has never loaded, since a loaded module stays for the life of the process.
QString freshModule(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    if (!QFile::copy(QStringLiteral(BORVIK_TEST_SERVICE_MODULE), path)) {
        ADD_FAILURE() << "cannot copy the test module to " << path.toStdString();
    }
    return path;
}

void setConnection(const QString& modulePath, ConnectionKind kind) {
    using SetConnection = void (*)(int);
    // resolve() would load the module itself if it were not yet mapped, so a test checks isMapped
    // before calling this. The temporary QLibrary does not unload on destruction, which keeps the
    // function pointer usable afterwards.
    const auto set = reinterpret_cast<SetConnection>(QLibrary(modulePath).resolve("borvik_test_set_connection"));
    ASSERT_NE(set, nullptr);
    set(static_cast<int>(kind));
}

// Draws one line of text and counts how often it was asked to. The function it hands out holds a
// pointer to this object, so the object must outlive the print or preview call.
struct CountingRenderer {
    int calls = 0;
    DocumentRenderer renderer() {
        return [this](QPagedPaintDevice& device) {
            ++calls;
            QPainter painter(&device);
            painter.drawText(QPointF(20, 20), QStringLiteral("Hisob-varaq"));
        };
    }
};

TEST(DeferredConnectivityTest, theFirstListenerLoadsTheModuleAndHearsItsChanges) {
    QTemporaryDir dir;
    const QString path = freshModule(dir, QStringLiteral("connectivity.so"));
    DeferredConnectivity connectivity(path);
    EXPECT_FALSE(isMapped(path));

    QObject listener;
    QList<QList<ConnectionKind>> heard;
    // Nothing but this connect stands between the two isMapped checks, so connecting alone has to
    // load the module.
    QObject::connect(&connectivity, &Connectivity::changed, &listener,
                     [&heard](const QList<ConnectionKind>& kinds) { heard.append(kinds); });
    EXPECT_TRUE(isMapped(path));

    setConnection(path, ConnectionKind::Wifi);
    setConnection(path, ConnectionKind::None);
    // One list per change, in order: the answer the module had before the first change is not sent
    // to a new listener.
    const QList<QList<ConnectionKind>> expected = {{ConnectionKind::Wifi}, {ConnectionKind::None}};
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(connectivity.current(), QList<ConnectionKind>{ConnectionKind::None});
}

TEST(DeferredConnectivityTest, theFirstQuestionLoadsTheModuleAndGetsItsAnswer) {
    QTemporaryDir dir;
    const QString path = freshModule(dir, QStringLiteral("connectivity.so"));
    DeferredConnectivity connectivity(path);
    EXPECT_FALSE(isMapped(path));
    // Ethernet is what a fresh copy answers until setConnection changes it, so it can only come
    // from the module; without a usable one the answer is Other.
    EXPECT_EQ(connectivity.current(), QList<ConnectionKind>{ConnectionKind::Ethernet});
    EXPECT_TRUE(isMapped(path));
}

TEST(DeferredPrintingTest, theFirstPrintLoadsTheModuleAndPrintsThroughIt) {
    QTemporaryDir dir;
    const QString path = freshModule(dir, QStringLiteral("printing.so"));
    QWidget window;
    DeferredPrinting printing(path, &window);
    EXPECT_FALSE(isMapped(path));

    CountingRenderer render;
    EXPECT_TRUE(printing.print(QStringLiteral("statement"), render.renderer(), nullptr));
    EXPECT_TRUE(isMapped(path));
    printing.preview(QStringLiteral("statement"), render.renderer(), nullptr);
    EXPECT_EQ(render.calls, 2);
}

TEST(DeferredServicesTest, withoutAUsableModuleConnectivityIsUnknownAndNothingPrints) {
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath(QStringLiteral("garbage.so"));
    {
        QFile file(notALibrary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a shared object");
    }
    struct Case {
        const char* what;
        QString path;
    };
    // The third row is a real library, so it gets as far as the lookup of the entry point, which
    // the first two never reach.
    const Case cases[] = {
        {"missing file", dir.filePath(QStringLiteral("missing.so"))},
        {"not a library", notALibrary},
        {"a library without the entry points", QStringLiteral(BORVIK_TEST_APP_MODULE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeferredConnectivity connectivity(c.path);
        QObject listener;
        int heard = 0;
        QObject::connect(&connectivity, &Connectivity::changed, &listener, [&heard] { ++heard; });
        EXPECT_EQ(connectivity.current(), QList<ConnectionKind>{ConnectionKind::Other});
        EXPECT_EQ(heard, 0);

        QWidget window;
        DeferredPrinting printing(c.path, &window);
        CountingRenderer render;
        EXPECT_FALSE(printing.print(QStringLiteral("statement"), render.renderer(), nullptr));
        printing.preview(QStringLiteral("statement"), render.renderer(), nullptr);
        EXPECT_EQ(render.calls, 0);
    }
}

TEST(DeferredServicesTest, theRegisteredServicesLoadTheirModulesFromTheDataFolder) {
    QTemporaryDir dir;
    freshModule(dir, QStringLiteral(BORVIK_CONNECTIVITY_MODULE));
    freshModule(dir, QStringLiteral(BORVIK_PRINTING_MODULE));
    QWidget window;
    PluginRegistry registry;
    registerPlugins(registry, &window, dir.path(), defaultPluginRegistrations());

    // Both file names hold copies of the test module, whose starting answer is Ethernet; the
    // fallback Other would mean that the name or the folder did not match.
    EXPECT_EQ(registry.require<Connectivity>().current(), QList<ConnectionKind>{ConnectionKind::Ethernet});
    CountingRenderer render;
    EXPECT_TRUE(registry.require<Printing>().print(QStringLiteral("statement"), render.renderer(), nullptr));
    EXPECT_EQ(render.calls, 1);
}

TEST(DeferredServicesTest, theBuiltModulesLoadInFullAndExportTheirEntryPoints) {
    const QString dataDir = QStringLiteral(BORVIK_DATA_DIR);
    ServiceModule connectivity(dataDir + QStringLiteral("/" BORVIK_CONNECTIVITY_MODULE), BORVIK_CONNECTIVITY_SYMBOL);
    ServiceModule printing(dataDir + QStringLiteral("/" BORVIK_PRINTING_MODULE), BORVIK_PRINTING_SYMBOL);
    EXPECT_NE(connectivity.entry(), nullptr);
    EXPECT_NE(printing.entry(), nullptr);
    // The real module answers whatever the machine's network is, never nothing.
    EXPECT_FALSE(DeferredConnectivity(connectivity.path()).current().isEmpty());
}

} // namespace
} // namespace borvik
