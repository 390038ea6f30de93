#pragma once

#include "data/export/zip_stream_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace borvik::testing {

// A ZIP archive of the named parts, in order, as our own writer makes it.
inline QByteArray zipOfParts(const std::vector<std::pair<QString, QByteArray>>& parts) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ZipStreamWriter out(&buffer);
    for (const auto& [name, data] : parts) {
        out.beginEntry(name);
        out.write(data);
        out.endEntry();
    }
    out.finish();
    return bytes;
}

}  // namespace borvik::testing
