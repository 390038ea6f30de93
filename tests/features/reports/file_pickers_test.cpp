#include "features/reports/file_pickers.h"

#include "core/state/provider.h"

#include "shared/widget_test_support.h"

#include <QFileDialog>
#include <QWidget>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// The import's file dialog lists the sheets it reads first, so the
// ledger's own files in the same Documents folder are not what it offers;
// every file stays one choice away.
TEST(FilePickersTest, theImportPickerOffersSpreadsheetsFirstAndAllFilesSecond) {
    ProviderContainer container;
    QWidget window;
    window.resize(600, 400);
    window.show();
    QFuture<std::optional<QString>> picked = container.read(filePickersProvider)->openPath(&window);
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] { return (dialog = window.findChild<QFileDialog*>()) != nullptr; }));
    const QStringList filters = dialog->nameFilters();
    ASSERT_EQ(filters.size(), 2) << filters.join(u'|').toStdString();
    EXPECT_TRUE(filters[0].endsWith(QStringLiteral("(*.xlsx *.csv)"))) << filters[0].toStdString();
    EXPECT_TRUE(filters[1].endsWith(QStringLiteral("(*)"))) << filters[1].toStdString();
    EXPECT_EQ(dialog->selectedNameFilter(), filters[0]);
    dialog->reject();
    ASSERT_TRUE(testing::waitUntil([&] { return picked.isFinished(); }));
    EXPECT_EQ(picked.result(), std::nullopt);
}

}  // namespace
}  // namespace borvik
