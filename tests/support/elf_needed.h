#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace borvik::testing {

// The libraries an ELF64 program or shared object names as needed (its
// DT_NEEDED entries), read from its dynamic section; none when the file is
// not one.
std::optional<QStringList> neededLibraries(const QString& path);

// Whether `needed` names a library whose file name starts with `stem`, as in
// "libzip.so" for libzip.so.4.
bool needsLibrary(const QStringList& needed, const QString& stem);

}  // namespace borvik::testing
