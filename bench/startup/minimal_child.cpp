// The raw baseline of the start-up benchmark: a minimal Qt Widgets program,
// linked to Qt Widgets alone, that shows one label in a window of the app's
// size and reports its first paint.

#include "first_frame_probe.h"

#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    borvik::bench::FirstFrameProbe probe;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Borvik"));
    layout->addWidget(label);
    probe.watch(label);
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}
