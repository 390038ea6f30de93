#include "features/reports/report_charts.h"
#include "support/elf_needed.h"

#include <QJsonObject>
#include <QPluginLoader>

#include <gtest/gtest.h>

#include <optional>

namespace borvik {
namespace {

using testing::neededLibraries;
using testing::needsLibrary;

// What the built app library and the charts module link. Qt Charts (with Qt
// OpenGL under it) costs milliseconds of every start and is only needed once
// the reports draw a chart, so it is the module's alone. libzip, libcrypto and
// Qt Network are the app library's own: a backup, a workbook import, a PIN
// check or a request to the service never depends on a file that may fail to
// load.
TEST(AppLibrary, linksItsOwnLibrariesAndLeavesQtChartsToItsModule) {
    const std::optional<QStringList> app = neededLibraries(QStringLiteral(BORVIK_APP_LIBRARY));
    ASSERT_TRUE(app) << BORVIK_APP_LIBRARY;
    const std::string appNeeds = app->join(u' ').toStdString();
    EXPECT_TRUE(needsLibrary(*app, QStringLiteral("libQt6Core.so"))) << appNeeds;
    EXPECT_TRUE(needsLibrary(*app, QStringLiteral("libzip.so"))) << appNeeds;
    EXPECT_TRUE(needsLibrary(*app, QStringLiteral("libcrypto.so"))) << appNeeds;
    EXPECT_TRUE(needsLibrary(*app, QStringLiteral("libQt6Network.so"))) << appNeeds;
    EXPECT_FALSE(needsLibrary(*app, QStringLiteral("libQt6Charts.so"))) << appNeeds;

    const std::optional<QStringList> charts = neededLibraries(QStringLiteral(BORVIK_CHARTS_MODULE));
    ASSERT_TRUE(charts) << BORVIK_CHARTS_MODULE;
    EXPECT_TRUE(needsLibrary(*charts, QStringLiteral("libQt6Charts.so"))) << charts->join(u' ').toStdString();
}

// The charts module is a Qt plug-in of the charts' interface id, which the
// app reads from the file before it loads it.
TEST(AppLibrary, theChartsModuleDeclaresTheChartsInterface) {
    const QPluginLoader charts(QStringLiteral(BORVIK_CHARTS_MODULE));
    EXPECT_EQ(charts.metaData().value(QStringLiteral("IID")).toString(), QStringLiteral(BORVIK_REPORT_CHARTS_IID));
}

}  // namespace
}  // namespace borvik
