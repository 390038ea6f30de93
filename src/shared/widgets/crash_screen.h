#pragma once

#include <QWidget>

#include <exception>
#include <functional>

namespace borvik {

class AppL10n;

// Shown in place of a part of the screen whose building failed. It may stand
// where no theme or catalogue exists, so it brings its own colours, left-to-
// right direction and, without a catalogue, the Uzbek texts.
class CrashScreen : public QWidget {
    Q_OBJECT
public:
    explicit CrashScreen(const QString& errorText, const AppL10n* l10n = nullptr, QWidget* parent = nullptr);

    // Builds a widget; when the build throws, a crash screen with the error
    // stands in its place. The failure is also handed to the reporter
    // installed with installCrashScreen.
    static QWidget* guard(const std::function<QWidget*()>& build, const AppL10n* l10n = nullptr);

    // What the app does with a failed build besides showing the crash screen
    // (the error reporter). Called with the error text.
    static void installCrashScreen(std::function<void(const QString&)> reporter);

    static QString describe(const std::exception_ptr& error);
};

}  // namespace borvik
