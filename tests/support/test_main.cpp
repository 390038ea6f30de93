#include <QApplication>
#include <gtest/gtest.h>

// gtest discovery runs the binary outside the test environment, so the
// offscreen platform is chosen here: without a display QApplication aborts.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
