#pragma once

class QWidget;

namespace borvik {

class ProviderContainer;

// The About dialog's update check: a "Check for updates" button and a line
// with what the check found (a newer version to download, none, or that it
// failed). Asks the service anew on every press.
QWidget* makeUpdateCheckRow(ProviderContainer& container, QWidget* parent);

}  // namespace borvik
