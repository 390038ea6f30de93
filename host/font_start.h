#pragma once

#include <QString>
#include <QStringList>

namespace borvik {

/**
 * The font database's start, which the app's first text would otherwise pay
 * for: several milliseconds, most of them fontconfig reading its
 * configuration files and font caches.
 *
 * beginFontconfig() starts fontconfig on a thread of its own; the program
 * calls it first thing in main, before QApplication, since fontconfig needs
 * no application object. fillFontDatabase() then fills Qt's database from it
 * (waiting for that thread first when it was begun) and registers the fonts
 * bundled with the app; it needs the application object and may run on any
 * thread.
 */
void beginFontconfig();
QStringList fillFontDatabase(const QString& bundledFontsDir);

// Registers every .ttf and .otf file of `dir` with Qt's font database, in
// name order, and returns the absolute paths of those that registered.
QStringList registerFontFiles(const QString& dir);

} // namespace borvik
