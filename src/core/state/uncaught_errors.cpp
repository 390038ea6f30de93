#include "core/state/uncaught_errors.h"

#include <QDebug>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace borvik {

namespace {

UncaughtErrorHandler& handlerSlot() {
    static UncaughtErrorHandler handler;
    return handler;
}

QString demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && text ? text.get() : name);
}

}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) { handlerSlot() = std::move(handler); }

QString describeException(const std::exception_ptr& error) {
    if (!error) {
        return QStringLiteral("no error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return demangled(typeid(e).name()) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void reportUncaught(std::exception_ptr error, const QString& context) noexcept {
    try {
        if (auto& handler = handlerSlot()) {
            handler(error, context);
            return;
        }
        qWarning().noquote() << "Uncaught error in" << context << ":" << describeException(error);
    } catch (...) {
        // The handler itself failed; there is nowhere left to report it.
    }
}

}  // namespace borvik
