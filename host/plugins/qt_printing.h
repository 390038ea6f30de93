/*
 * Declares the Qt printing plug-in, whose dialogs belong to the caller's window or else to the
 * host window.
 */
#pragma once

#include "platform/printing.h"

#include <QPointer>
#include <QWidget>

namespace borvik {

class QtPrinting final : public Printing {
    Q_OBJECT
public:
    explicit QtPrinting(QWidget* hostWindow);

    bool print(const QString& jobName, const DocumentRenderer& render, QWidget* parent) override;
    void preview(const QString& jobName, const DocumentRenderer& render, QWidget* parent) override;

private:
    QWidget* dialogParent(QWidget* parent) const;

    // Becomes null when the window is destroyed, leaving dialogs without a parent.
    QPointer<QWidget> m_hostWindow;
};

} // namespace borvik
