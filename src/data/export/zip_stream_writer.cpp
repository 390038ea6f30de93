/*
 * Streams a ZIP archive to a device without seeking back. Bytes given to write are checksummed,
 * deflated into one reused output buffer and passed to put, which does the device writes and
 * advances the archive offset. Entries go one at a time: beginEntry, any number of writes,
 * endEntry. The record kept for each entry gathers its checksum, sizes and offset along the way,
 * and finish turns these records into the central directory. Failures are thrown as ZipWriteError.
 */
#include "data/export/zip_stream_writer.h"

#include <QIODevice>

#include <zlib.h>

#include <limits>

namespace borvik {

namespace {

constexpr uint64_t kZip32Limit = std::numeric_limits<uint32_t>::max();
constexpr int kOutChunk = 64 * 1024;

void le16(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

// Low byte first by shifting, whatever the host's byte order: 0x04034b50 goes out as 50 4b 03 04.
void le32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xff));
}

}  // namespace

// Holds the zlib state of the current entry. The open flag lets the destructor free that state
// when the writer is destroyed in the middle of an entry, and keeps it from ending a stream that
// is not running.
struct ZipStreamWriter::Deflater {
    z_stream stream{};
    bool open = false;
    ~Deflater() {
        if (open) deflateEnd(&stream);
    }
};

ZipStreamWriter::ZipStreamWriter(QIODevice* device, QDateTime stamp)
    : m_device(device), m_deflater(std::make_unique<Deflater>()) {
    const QDate d = stamp.date();
    const QTime t = stamp.time();
    // The DOS date has seven bits for the year, counted from 1980, so years outside 1980 to 2107
    // are clamped. 2024-03-15 packs to (44 << 9) | (3 << 5) | 15 = 22639.
    const int year = qBound(1980, d.year(), 2107);
    m_dosDate = uint16_t(((year - 1980) << 9) | (d.month() << 5) | d.day());
    // Five bits are left for the seconds, so they are stored halved: 13:45:31 reads back as
    // 13:45:30.
    m_dosTime = uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    m_out.resize(kOutChunk);
}

ZipStreamWriter::~ZipStreamWriter() = default;

void ZipStreamWriter::put(const char* data, size_t size) {
    if (size == 0) return;
    // A short write counts as a failure too, since the recorded offsets hold only if every byte
    // arrived.
    if (m_device->write(data, qint64(size)) != qint64(size)) {
        throw ZipWriteError("could not write the archive: " + m_device->errorString().toStdString());
    }
    // Counted here rather than asked of the device, so offsets are relative to the first byte this
    // writer put out.
    m_offset += size;
    if (m_offset > kZip32Limit) throw ZipWriteError("the archive is larger than 4 GiB");
}

void ZipStreamWriter::beginEntry(const QString& name) {
    if (m_inEntry || m_finished) throw ZipWriteError("an entry is already open");
    Entry entry;
    entry.name = name.toUtf8();
    // Taken before the header is put, because the directory must point at the local header and not
    // at the data.
    entry.offset = m_offset;
    entry.crc = uint32_t(crc32(0L, Z_NULL, 0));
    QByteArray header;
    le32(header, 0x04034b50);
    le16(header, 20);                   // version needed: deflate
    le16(header, (1u << 3) | (1u << 11));  // sizes after the data; UTF-8 name
    le16(header, 8);                    // deflate
    le16(header, m_dosTime);
    le16(header, m_dosDate);
    le32(header, 0);  // crc, sizes: in the data descriptor
    le32(header, 0);
    le32(header, 0);
    le16(header, uint16_t(entry.name.size()));
    le16(header, 0);
    header.append(entry.name);
    put(header.constData(), size_t(header.size()));
    m_entries.push_back(std::move(entry));

    // Each entry is a deflate stream of its own. The negative window bits below make it raw,
    // without the zlib header and trailer, as ZIP requires.
    m_deflater->stream = z_stream{};
    // Level 1: xlsx parts are repetitive markup that compresses well even at
    // the fastest level, and the export writes hundreds of thousands of rows.
    if (deflateInit2(&m_deflater->stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw ZipWriteError("could not start the compressor");
    }
    m_deflater->open = true;
    m_inEntry = true;
}

void ZipStreamWriter::deflateChunk(const char* data, size_t size, int flush) {
    z_stream& s = m_deflater->stream;
    Entry& entry = m_entries.back();
    // zlib counts input in uInt; feed large buffers in pieces.
    do {
        // Only the last piece carries the caller's flush, or Z_FINISH would end the stream early.
        // The outer loop runs once even for size 0, which endEntry relies on.
        const size_t piece = std::min<size_t>(size, 1u << 30);
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        s.avail_in = uInt(piece);
        const int pieceFlush = piece == size ? flush : Z_NO_FLUSH;
        int rc;
        do {
            s.next_out = reinterpret_cast<Bytef*>(m_out.data());
            s.avail_out = uInt(m_out.size());
            // A full output buffer may mean more is pending, so deflate is called again. If
            // nothing was, it returns Z_BUF_ERROR with no output, which is harmless and ends the
            // loop. Under Z_FINISH the loop goes on until Z_STREAM_END.
            rc = deflate(&s, pieceFlush);
            if (rc == Z_STREAM_ERROR) throw ZipWriteError("the compressor failed");
            const size_t produced = size_t(m_out.size()) - s.avail_out;
            put(m_out.constData(), produced);
            entry.compressed += produced;
        } while (s.avail_out == 0 || (pieceFlush == Z_FINISH && rc != Z_STREAM_END));
        data += piece;
        size -= piece;
    } while (size > 0);
}

void ZipStreamWriter::write(const char* data, size_t size) {
    if (!m_inEntry) throw ZipWriteError("no entry is open");
    if (size == 0) return;
    Entry& entry = m_entries.back();
    // The checksum covers the bytes before compression.
    entry.crc = uint32_t(crc32_z(entry.crc, reinterpret_cast<const Bytef*>(data), size));
    entry.size += size;
    if (entry.size > kZip32Limit) throw ZipWriteError("an archive entry is larger than 4 GiB");
    deflateChunk(data, size, Z_NO_FLUSH);
}

void ZipStreamWriter::endEntry() {
    if (!m_inEntry) throw ZipWriteError("no entry is open");
    // No new input; this drains what zlib still holds, so the compressed size is final before the
    // descriptor is written.
    deflateChunk("", 0, Z_FINISH);
    deflateEnd(&m_deflater->stream);
    m_deflater->open = false;
    m_inEntry = false;
    const Entry& entry = m_entries.back();
    QByteArray descriptor;
    le32(descriptor, 0x08074b50);
    le32(descriptor, entry.crc);
    le32(descriptor, uint32_t(entry.compressed));
    le32(descriptor, uint32_t(entry.size));
    put(descriptor.constData(), size_t(descriptor.size()));
}

void ZipStreamWriter::finish() {
    // An entry left open is closed first; a second call to finish writes nothing.
    if (m_inEntry) endEntry();
    if (m_finished) return;
    // The end record counts entries in 16 bits.
    if (m_entries.size() > 0xffff) throw ZipWriteError("too many archive entries");
    const uint64_t directoryStart = m_offset;
    QByteArray directory;
    for (const Entry& entry : m_entries) {
        le32(directory, 0x02014b50);
        le16(directory, (3u << 8) | 20);  // made by: Unix, 2.0
        le16(directory, 20);
        le16(directory, (1u << 3) | (1u << 11));
        le16(directory, 8);
        le16(directory, m_dosTime);
        le16(directory, m_dosDate);
        le32(directory, entry.crc);
        le32(directory, uint32_t(entry.compressed));
        le32(directory, uint32_t(entry.size));
        le16(directory, uint16_t(entry.name.size()));
        le16(directory, 0);  // extra
        le16(directory, 0);  // comment
        le16(directory, 0);  // disk
        le16(directory, 0);  // internal attributes
        // The Unix mode sits in the upper 16 bits of the external attributes.
        le32(directory, 0100644u << 16);  // a regular file, rw-r--r--
        le32(directory, uint32_t(entry.offset));
        directory.append(entry.name);
    }
    put(directory.constData(), size_t(directory.size()));
    QByteArray end;
    le32(end, 0x06054b50);
    le16(end, 0);
    le16(end, 0);
    le16(end, uint16_t(m_entries.size()));
    le16(end, uint16_t(m_entries.size()));
    le32(end, uint32_t(directory.size()));
    // Fits in 32 bits, as put throws once the offset passes the limit.
    le32(end, uint32_t(directoryStart));
    le16(end, 0);
    put(end.constData(), size_t(end.size()));
    m_finished = true;
}

}  // namespace borvik
