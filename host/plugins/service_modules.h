#pragma once

#include "platform/connectivity.h"
#include "platform/printing.h"

class QWidget;

// The host's service modules: the Qt implementations of the plug-ins whose Qt
// libraries (Qt Network, Qt PrintSupport) the host executable does not link,
// so the process does not load them before its first frame. Each module is a
// file in the data folder with one exported C entry point; the host's
// stand-ins load it when the service is first used. The object an entry point
// returns belongs to the caller.

// data/connectivity.so
#define BORVIK_CONNECTIVITY_MODULE "connectivity.so"
#define BORVIK_CONNECTIVITY_SYMBOL "borvik_connectivity"
extern "C" {
using BorvikConnectivityFunction = borvik::Connectivity* (*)();
}

// data/printing.so; its dialogs open over `hostWindow` when the app names no parent.
#define BORVIK_PRINTING_MODULE "printing.so"
#define BORVIK_PRINTING_SYMBOL "borvik_printing"
extern "C" {
using BorvikPrintingFunction = borvik::Printing* (*)(QWidget* hostWindow);
}
