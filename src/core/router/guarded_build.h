#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace borvik {

// Makes the view shown in place of an element whose building threw. Start-up
// installs the crash screen here; until then a plain label with the crash texts.
using CrashViewFactory = std::function<QWidget*(std::exception_ptr error)>;
void installCrashViewFactory(CrashViewFactory factory);

// Builds an element; when that throws, reports the error as a framework error
// (`place` names the element) and returns the crash view instead, so only
// that element is lost and the rest of the interface keeps working.
QWidget* buildGuarded(const QString& place, const std::function<QWidget*()>& build);

}  // namespace borvik
