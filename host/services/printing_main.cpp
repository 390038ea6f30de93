/*
 * Exports the entry point that makes the printing service; a signature unlike
 * BorvikPrintingFunction stops the build.
 */
#include "plugins/service_modules.h"
#include "services/qt_printing.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT borvik::Printing* borvik_printing(QWidget* hostWindow) {
    return new borvik::QtPrinting(hostWindow);
}

static_assert(std::is_same_v<decltype(&borvik_printing), BorvikPrintingFunction>);
