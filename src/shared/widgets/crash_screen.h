#pragma once

#include <QWidget>

#include <exception>

namespace borvik {

class AppL10n;

// Shown in place of a part of the screen whose building failed. It may stand
// where no theme or catalogue exists, so it brings its own colours, left-to-
// right direction and, without a catalogue, the Uzbek texts.
class CrashScreen : public QWidget {
    Q_OBJECT
public:
    explicit CrashScreen(const QString& errorText, const AppL10n* l10n = nullptr, QWidget* parent = nullptr);

    // Makes the crash screen, in the active language, the view that
    // buildGuarded shows in place of an element whose building threw.
    static void installCrashScreen();
};

}  // namespace borvik
