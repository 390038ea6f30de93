#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace borvik {

// Where the engine finds the app: paths relative to the executable's folder
// (absolute ones are taken as they are) and the entry point's arguments.
struct EngineProject {
    QString assetsPath = QStringLiteral("data/assets");
    QString appLibraryPath = QStringLiteral("data/app.so");
    QList<QByteArray> arguments;  // UTF-8, without the program name
};

// The process's arguments without the program name, as UTF-8. An argument
// that is not valid text in the system's encoding becomes an empty string and
// keeps its place; each is cut to its first 32 767 UTF-16 units.
QList<QByteArray> commandLineArguments(int argc, const char* const* argv);

} // namespace borvik
