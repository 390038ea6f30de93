/*
 * Turns a build function into a widget that can be shown, even when it throws or returns null. The
 * error is reported first, then offered to the installed factory, and plain labels are the last
 * resort. Reporting and the factory each have their own catch, so a failure in one does not stop
 * the next step.
 */
#include "core/router/guarded_build.h"

#include "core/errors/client_error_reporter.h"
#include "l10n/texts/common_texts.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace borvik {

namespace {

// A function-local static is constructed on first use, so a factory can be installed however early
// the call comes.
CrashViewFactory& factorySlot() {
    static CrashViewFactory factory;
    return factory;
}

QWidget* plainCrashView(std::exception_ptr error) {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    auto* title = new QLabel(texts::common::crashTitle());
    auto* body = new QLabel(texts::common::crashBody());
    auto* detail = new QLabel(ErrorReporter::textOf(error));
    for (QLabel* label : {title, body, detail}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    return view;
}

}  // namespace

void installCrashViewFactory(CrashViewFactory factory) { factorySlot() = std::move(factory); }

QWidget* buildGuarded(const QString& place, const std::function<QWidget*()>& build) {
    std::exception_ptr error;
    try {
        if (QWidget* widget = build()) {
            return widget;
        }
        // Thrown inside the try, so a null result takes the same path as an exception from
        // build().
        throw std::logic_error("an element was built as nothing");
    } catch (...) {
        error = std::current_exception();
    }
    try {
        ErrorHooks::presentFrameworkError({error, std::nullopt, place});
    } catch (...) {
    }
    try {
        // An empty slot, a null view and a throw from the factory all end at the plain labels.
        if (auto& factory = factorySlot()) {
            if (QWidget* view = factory(error)) {
                return view;
            }
        }
    } catch (...) {
    }
    return plainCrashView(error);
}

}  // namespace borvik
