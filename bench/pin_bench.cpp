// What one PIN check costs: the key derivation alone, a whole verify of a
// wrong PIN through the store (reads, derivation, count written), and the
// raw OpenSSL call with the same parameters as the floor. The derivation's
// cost is what bounds guessing: five guesses then a 30 s lock-out.

#include "data/local/pin_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMap>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

using namespace borvik;

namespace {

class MemoryStore : public SecureKeyValueStore {
public:
    QMap<QString, QString> values;
    QFuture<std::optional<QString>> read(const QString& key) override {
        return QtFuture::makeReadyFuture(values.contains(key) ? std::optional<QString>(values.value(key))
                                                              : std::nullopt);
    }
    QFuture<void> write(const QString& key, const QString& value) override {
        values.insert(key, value);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> remove(const QString& key) override {
        values.remove(key);
        return QtFuture::makeReadyFuture();
    }
};

template <class T>
void finish(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_PinDerive(benchmark::State& state) {
    const QByteArray salt(PinLock::kSaltBytes, 's');
    for (auto _ : state) benchmark::DoNotOptimize(PinLock::derive(QStringLiteral("482913"), salt));
}
BENCHMARK(BM_PinDerive)->Unit(benchmark::kMillisecond);

void BM_RawPbkdf2Baseline(benchmark::State& state) {
    const unsigned char salt[16] = {};
    unsigned char key[32];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC("482913", 6, salt, sizeof salt, PinLock::kIterations, EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_RawPbkdf2Baseline)->Unit(benchmark::kMillisecond);

void BM_PinVerifyWrong(benchmark::State& state) {
    auto store = std::make_shared<MemoryStore>();
    PinLock lock(store);
    finish(lock.setPin(QStringLiteral("482913")));
    for (auto _ : state) {
        store->values.remove(QStringLiteral("pin_fails"));  // stay below the lock-out
        auto verdict = lock.verify(QStringLiteral("000000"));
        finish(verdict);
        benchmark::DoNotOptimize(verdict.result());
    }
}
BENCHMARK(BM_PinVerifyWrong)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
