#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;

namespace borvik {

class ZipWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a ZIP archive front to back onto a device, deflating each entry as
// its bytes arrive, so an entry of any length passes through a fixed buffer.
// Sizes and checksums follow each entry's data (general-purpose bit 3);
// names are UTF-8 (bit 11). No ZIP64: an archive that would need it is
// refused rather than written corrupt.
class ZipStreamWriter {
public:
    // `device` must be open for writing and outlive the writer.
    explicit ZipStreamWriter(QIODevice* device, QDateTime stamp = QDateTime::currentDateTime());
    ~ZipStreamWriter();
    ZipStreamWriter(const ZipStreamWriter&) = delete;
    ZipStreamWriter& operator=(const ZipStreamWriter&) = delete;

    void beginEntry(const QString& name);
    void write(const char* data, size_t size);
    void write(const QByteArray& data) { write(data.constData(), size_t(data.size())); }
    void endEntry();
    // Writes the central directory; the archive is complete afterwards.
    void finish();

private:
    struct Entry {
        QByteArray name;
        uint32_t crc = 0;
        uint64_t compressed = 0;
        uint64_t size = 0;
        uint64_t offset = 0;
    };
    void deflateChunk(const char* data, size_t size, int flush);
    void put(const char* data, size_t size);

    QIODevice* m_device;
    uint16_t m_dosTime = 0;
    uint16_t m_dosDate = 0;
    uint64_t m_offset = 0;
    std::vector<Entry> m_entries;
    bool m_inEntry = false;
    bool m_finished = false;
    struct Deflater;
    std::unique_ptr<Deflater> m_deflater;
    QByteArray m_out;
};

}  // namespace borvik
