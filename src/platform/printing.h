#pragma once

#include "platform/platform_plugin.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QWidget;

namespace borvik {

// Lays a document out on any paged device: the PDF writer when a file is made,
// the printer when it is printed or previewed. It sets the page size it needs,
// opens its own QPainter and calls newPage() between pages.
using DocumentRenderer = std::function<void(QPagedPaintDevice& device)>;

// Printing with the system's dialogs. A renderer rather than PDF bytes is
// handed over because the toolkit prints by painting, and cannot rasterise a
// finished PDF by itself.
class BORVIK_PLATFORM_EXPORT Printing : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "printing";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // Shows the print dialog and prints; false when the user cancelled or
    // printing failed. `parent` may be null (the host window is used).
    virtual bool print(const QString& jobName, const DocumentRenderer& render, QWidget* parent) = 0;

    // A modal preview with its own print button.
    virtual void preview(const QString& jobName, const DocumentRenderer& render, QWidget* parent) = 0;
};

} // namespace borvik
