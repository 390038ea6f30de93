#include "platform/module_loader.h"
#include "features/reports/report_charts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace borvik {
namespace {

const QString kChartsModule = QStringLiteral(BORVIK_CHARTS_MODULE);

// Whether the dynamic loader has the file mapped, asked without loading it.
bool isMapped(const QString& path) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TEST(ModuleLoader, theBuiltChartsModuleGivesItsRootObjectOnce) {
    QString problem = QStringLiteral("untouched");
    ReportCharts* first = loadModuleInterface<ReportCharts>(kChartsModule, QStringLiteral("charts"), &problem);
    ASSERT_NE(first, nullptr) << problem.toStdString();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(isMapped(kChartsModule));
    // The plug-in's one root object: what it made stays valid for every caller.
    EXPECT_EQ(loadModuleInterface<ReportCharts>(kChartsModule, QStringLiteral("charts"), nullptr), first);
}

// Each refusal says why and names the file; a plug-in of another interface
// is refused from its metadata, before any of its code is mapped.
TEST(ModuleLoader, aFileThatIsNoChartsPluginIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("charts.so"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library");
    }
    const QString otherPlugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqminimal.so");
    ASSERT_TRUE(QFileInfo::exists(otherPlugin)) << otherPlugin.toStdString();
    ASSERT_FALSE(isMapped(otherPlugin));
    struct Case {
        const char* name;
        QString path;
        QString reason;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("gone.so")), QStringLiteral("does not exist")},
        {"not a library", text, QStringLiteral("is not a Qt plug-in")},
        // A real library of this build that is no plug-in.
        {"a plain library", QFileInfo(kChartsModule).absoluteDir().filePath(QStringLiteral("libborvik_platform.so")),
         QStringLiteral("is not a Qt plug-in")},
        {"a plug-in of another interface", otherPlugin, QStringLiteral(", not of " BORVIK_REPORT_CHARTS_IID)},
    };
    for (const Case& c : cases) {
        QString problem;
        EXPECT_EQ(loadModuleInterface<ReportCharts>(c.path, QStringLiteral("charts"), &problem), nullptr) << c.name;
        EXPECT_TRUE(problem.startsWith(QStringLiteral("the charts module ") + QDir::toNativeSeparators(c.path)))
            << c.name << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.reason)) << c.name << ": " << problem.toStdString();
    }
    EXPECT_FALSE(isMapped(otherPlugin));
}

}  // namespace
}  // namespace borvik
