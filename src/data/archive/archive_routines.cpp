/*
 * Reads and writes ZIP archives in memory through libzip, and derives keys, computes
 * authentication codes and applies AES through libcrypto. openZip wraps the caller's bytes in a
 * reader, which gives an entry either whole under a size cap or as a stream. writeAesZip queues
 * the entries, lets zip_close do the compressing and encrypting, then reads the finished archive
 * back from a memory source. The libzip handles have strict ownership: a successful open or add
 * takes over the source, a failed one leaves it with the caller. The crypto functions keep no
 * state between calls.
 */
#include "data/archive/archive_routines.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace borvik {

namespace {

// Drops the archive without writing anything, which suits a reader and also a writer that gives up
// before or during zip_close.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
// Gives back one reference; libzip frees the source when the last one is gone.
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Owns one open entry and closes it when destroyed. The handle comes from the reader's archive, so
// the stream must go before the reader does.
class LibzipEntryStream final : public ZipEntryStream {
public:
    explicit LibzipEntryStream(zip_file_t* file) : m_file(file) {}
    ~LibzipEntryStream() override { zip_fclose(m_file); }
    LibzipEntryStream(const LibzipEntryStream&) = delete;
    LibzipEntryStream& operator=(const LibzipEntryStream&) = delete;

    qint64 read(char* out, qint64 room) override {
        // The cast makes room unsigned, so it must not be negative.
        const zip_int64_t got = zip_fread(m_file, out, zip_uint64_t(room));
        return got < 0 ? -1 : qint64(got);
    }

private:
    zip_file_t* m_file;
};

class LibzipReader final : public ZipReader {
public:
    explicit LibzipReader(zip_t* archive) : m_archive(archive) {}

    std::unique_ptr<ZipEntryStream> stream(const QByteArray& name, bool& absent) override {
        const zip_int64_t index = zip_name_locate(m_archive.get(), name.constData(), ZIP_FL_ENC_RAW);
        // Set before either null return, so the caller can tell a missing entry from one that will
        // not open.
        absent = index < 0;
        if (absent) return nullptr;
        zip_file_t* file = zip_fopen_index(m_archive.get(), zip_uint64_t(index), 0);
        if (!file) return nullptr;
        return std::make_unique<LibzipEntryStream>(file);
    }

    ZipEntryRead entry(const QByteArray& name, qint64 cap) override {
        using Outcome = ZipEntryRead::Outcome;
        // The raw flag compares the name with the bytes stored in the archive, with no conversion
        // of character sets.
        const zip_int64_t index = zip_name_locate(m_archive.get(), name.constData(), ZIP_FL_ENC_RAW);
        if (index < 0) return {Outcome::absent, {}};
        zip_stat_t st;
        zip_stat_init(&st);
        // zip_stat_init cleared the valid bits, so a size counts only if libzip filled it in. An
        // entry that declares too much is refused before anything is inflated.
        if (zip_stat_index(m_archive.get(), zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size > zip_uint64_t(cap)) {
            return {Outcome::tooLarge, {}};
        }
        zip_file_t* file = zip_fopen_index(m_archive.get(), zip_uint64_t(index), 0);
        if (!file) return {Outcome::failed, {}};
        QByteArray data;
        if ((st.valid & ZIP_STAT_SIZE) && st.size > 0) {
            // Reserves at most 64 MiB up front, so a large declared size alone cannot claim that
            // much memory; beyond this the array grows with the data that really arrives.
            data.reserve(qsizetype(std::min<zip_uint64_t>(st.size, 64u << 20)));
        }
        char chunk[64 * 1024];
        while (true) {
            const zip_int64_t got = zip_fread(file, chunk, sizeof chunk);
            if (got < 0) {
                zip_fclose(file);
                return {Outcome::failed, {}};
            }
            if (got == 0) break;
            // Tested before appending, so data never grows past cap. With a cap of 100000, a first
            // full chunk of 65536 bytes is kept and a second would make 131072, which is tooLarge.
            if (data.size() + got > cap) {
                zip_fclose(file);
                return {Outcome::tooLarge, {}};
            }
            data.append(chunk, qsizetype(got));
        }
        if (zip_fclose(file) != 0) return {Outcome::failed, {}};
        return {Outcome::read, std::move(data)};
    }

private:
    std::unique_ptr<zip_t, ArchiveCloser> m_archive;
};

// Copies both strings while the libzip object that owns the message is still alive. The step must
// not be empty, as an empty failedStep means success.
ZipWriteResult failed(const char* step, const char* detail) {
    return {{}, QByteArray(step), QByteArray(detail ? detail : "")};
}

}  // namespace

namespace archive {

std::unique_ptr<ZipReader> openZip(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which stays the caller's.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!archive) {
        // A failed open did not take the source over, so it is freed here; after a successful one
        // the archive owns it.
        zip_source_free(source);
        return nullptr;
    }
    return std::make_unique<LibzipReader>(archive);
}

ZipWriteResult writeAesZip(const QList<ZipEntryData>& entries, QByteArrayView password,
                           const std::atomic<bool>* cancel) {
    const QByteArray terminated = password.toByteArray();  // libzip takes a C string
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> target(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target) return failed("buffer", zip_error_strerror(&error));
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(target.get(), ZIP_TRUNCATE, &error));
    if (!archive) return failed("open", zip_error_strerror(&error));
    zip_source_keep(target.get());  // the archive takes one reference; we read the result after closing it
    if (cancel) {
        // Asked between the pieces zip_close compresses and encrypts, so a
        // large ledger's archive stops within a moment of the cancel.
        zip_register_cancel_callback_with_state(
            archive.get(),
            [](zip_t*, void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }, nullptr,
            const_cast<std::atomic<bool>*>(cancel));
    }

    // This loop only queues the entries. libzip reads their data during zip_close, so entries must
    // stay unchanged until then. A name that occurs twice makes zip_file_add fail, since
    // overwriting is not asked for.
    for (const ZipEntryData& entry : entries) {
        zip_source_t* source =
            zip_source_buffer(archive.get(), entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        if (!source) return failed("entry", zip_strerror(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // Only a successful add takes the source over.
            zip_source_free(source);
            return failed("entry", zip_strerror(archive.get()));
        }
        if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 0) != 0 ||
            zip_file_set_encryption(archive.get(), zip_uint64_t(index), ZIP_EM_AES_256, terminated.constData()) != 0) {
            return failed("entry", zip_strerror(archive.get()));
        }
    }
    if (zip_close(archive.get()) != 0) {
        // A cancel also shows up as a failed zip_close, so the flag decides which it was. Either
        // way the archive still exists and its guard discards it.
        if (cancel && cancel->load()) {
            ZipWriteResult stopped = failed("close", "cancelled");
            stopped.cancelled = true;
            return stopped;
        }
        return failed("close", zip_strerror(archive.get()));
    }
    // Without the release, the guard would discard the freed archive a second time.
    archive.release();  // zip_close freed it

    zip_source_t* out = target.get();
    if (zip_source_open(out) != 0) return failed("read", zip_error_strerror(zip_source_error(out)));
    // The size is found by seeking to the end, and the source must be wound back before the read.
    zip_source_seek(out, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(out);
    zip_source_seek(out, 0, SEEK_SET);
    QByteArray zip(qsizetype(std::max<zip_int64_t>(size, 0)), Qt::Uninitialized);
    const zip_int64_t read = size > 0 ? zip_source_read(out, zip.data(), zip_uint64_t(size)) : 0;
    zip_source_close(out);
    if (size < 0 || read != size) return failed("read", "short read of the written archive");
    return {std::move(zip), {}, {}};
}

// The length covers all the key material wanted at once: decryptEntry asks for 2 * 32 + 2 = 66
// bytes for a 32-byte key, and takes a different size as failure.
QByteArray pbkdf2(KeyDigest digest, QByteArrayView password, QByteArrayView salt, int iterations, int length) {
    QByteArray key(length, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          digest == KeyDigest::sha1 ? EVP_sha1() : EVP_sha256(), length,
                          reinterpret_cast<unsigned char*>(key.data())) != 1) {
        return {};
    }
    return key;
}

QByteArray hmacSha1(QByteArrayView key, QByteArrayView data) {
    // Large enough for any digest of the library; SHA-1 fills 20 bytes, of which decryptEntry
    // compares the first 10.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLength = 0;
    if (!HMAC(EVP_sha1(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
              size_t(data.size()), mac, &macLength)) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(mac), int(macLength));
}

// OpenSSL's CTR mode counts big-endian: the counters are encrypted in
// ECB mode and the stream applied here.
bool aesCtrInPlace(char* data, qsizetype length, QByteArrayView key) {
    const int keyLength = int(key.size());
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) return false;
    const EVP_CIPHER* cipher = keyLength == 32   ? EVP_aes_256_ecb()
                               : keyLength == 24 ? EVP_aes_192_ecb()
                                                 : EVP_aes_128_ecb();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                   nullptr) != 1) {
        return false;
    }
    // Only whole blocks are fed in, so no padding and no final call are needed.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    constexpr int kBlocks = 4096;
    std::vector<unsigned char> counters(kBlocks * 16), stream(kBlocks * 16);
    // Runs on across batches: a full batch uses 4096 counters, so the second starts at 4097.
    // Starting again at 1 would repeat the key stream.
    quint64 counter = 1;
    for (qsizetype done = 0; done < length;) {
        const qsizetype chunk = std::min<qsizetype>(length - done, kBlocks * 16);
        // Rounded up, so 20 bytes take 2 blocks and the last 12 bytes of the stream go unused.
        // Only the final batch can end inside a block.
        const int blocks = int((chunk + 15) / 16);
        std::fill(counters.begin(), counters.begin() + blocks * 16, 0);
        for (int b = 0; b < blocks; ++b, ++counter) {
            // Lowest byte first: counter 258 becomes 02 01 and then zeros. The upper eight bytes
            // of the block stay zero.
            for (int k = 0; k < 8; ++k) counters[b * 16 + k] = (counter >> (8 * k)) & 0xff;
        }
        int out = 0;
        if (EVP_EncryptUpdate(ctx.get(), stream.data(), &out, counters.data(), blocks * 16) != 1) return false;
        qsizetype i = 0;
        // Eight bytes at a time for speed; memcpy allows for any alignment, and byte order does
        // not matter as both words are loaded alike. For 20 bytes this does 16 and the loop below
        // the last 4.
        for (; i + 8 <= chunk; i += 8) {
            quint64 word, pad;
            std::memcpy(&word, data + done + i, 8);
            std::memcpy(&pad, stream.data() + i, 8);
            word ^= pad;
            std::memcpy(data + done + i, &word, 8);
        }
        for (; i < chunk; ++i) data[done + i] = char(data[done + i] ^ stream[i]);
        done += chunk;
    }
    return true;
}

}  // namespace archive

}  // namespace borvik
