/*
 * Prints or previews a document by handing a QPrinter to the caller's renderer. Both calls block
 * in a modal dialog, and exceptions from the renderer are logged instead of passed on.
 */
#include "plugins/qt_printing.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <exception>

namespace borvik {

namespace {

// A renderer that throws must not take the dialog's event loop down with it.
bool renderSafely(const DocumentRenderer& render, QPrinter& printer) {
    try {
        render(printer);
        return true;
    } catch (const std::exception& error) {
        qWarning("printing failed: %s", error.what());
    } catch (...) {
        qWarning("printing failed");
    }
    return false;
}

} // namespace

QtPrinting::QtPrinting(QWidget* hostWindow) : m_hostWindow(hostWindow) {}

QWidget* QtPrinting::dialogParent(QWidget* parent) const {
    return parent ? parent : m_hostWindow.data();
}

// True means that the user accepted the dialog and the renderer returned without throwing; an
// empty renderer, a cancelled dialog and an exception all give false.
bool QtPrinting::print(const QString& jobName, const DocumentRenderer& render, QWidget* parent) {
    if (!render) {
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintDialog dialog(&printer, dialogParent(parent));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    return renderSafely(render, printer);
}

void QtPrinting::preview(const QString& jobName, const DocumentRenderer& render, QWidget* parent) {
    if (!render) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPrintPreviewDialog dialog(&printer, dialogParent(parent));
    dialog.setWindowTitle(jobName);
    // The preview may ask for the pages repeatedly, so the renderer must be able to run more than
    // once. Capturing it by reference works because exec() returns before render goes out of
    // scope.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&render](QPrinter* target) { renderSafely(render, *target); });
    dialog.exec();
}

} // namespace borvik

#include "moc_qt_printing.cpp"
