#pragma once

#include <QtGlobal>

// The platform layer is one shared library (data/libborvik_platform.so) that
// the host and the app library both load, so each of its classes exists once
// in the process: typed signal connections, qobject_cast, dynamic_cast and
// exceptions work across the host/app boundary.
#if defined(BORVIK_PLATFORM_LIBRARY)
#define BORVIK_PLATFORM_EXPORT Q_DECL_EXPORT
#else
#define BORVIK_PLATFORM_EXPORT Q_DECL_IMPORT
#endif
