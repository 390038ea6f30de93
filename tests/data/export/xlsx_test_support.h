/*
 * Unpacks a ZIP archive held in memory, using libzip, so that tests can check the names, order and
 * contents of its entries. An archive that cannot be opened gives an empty list.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

namespace borvik::testing {

// Every entry of a ZIP archive, in archive order, with its inflated bytes.
inline QList<QPair<QString, QByteArray>> zipEntries(const QByteArray& bytes) {
    QList<QPair<QString, QByteArray>> entries;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer: it only borrows bytes, which must outlive the
    // archive.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // A successful open hands the source to the archive; after a failed one it still belongs
        // to us.
        if (source) zip_source_free(source);
        return entries;
    }
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_file_t* f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        QByteArray data;
        char chunk[8192];
        zip_int64_t got;
        while (f && (got = zip_fread(f, chunk, sizeof chunk)) > 0) data.append(chunk, qsizetype(got));
        if (f) zip_fclose(f);
        entries.append({QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW)), data});
    }
    // Closes without writing anything back and releases the source too.
    zip_discard(archive);
    return entries;
}

// A missing entry and an empty one both give an empty array.
inline QByteArray zipEntry(const QByteArray& bytes, const QString& name) {
    for (const auto& [entry, data] : zipEntries(bytes)) {
        if (entry == name) return data;
    }
    return {};
}

}  // namespace borvik::testing
