// Writes to a ledger file without end, every kind of balance-moving write,
// until it is killed: the crash test SIGKILLs it at a random point and then
// checks the file. Prints "writing" once the first writes are committed.

#include "data/local/app_database.h"
#include "local/ledger_write_mix.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: totals_crash_writer FILE SEED\n");
        return 2;
    }
    using namespace borvik;
    AppDatabase db(openDatabaseAt(QString::fromLocal8Bit(argv[1]), appConnectionOptions()));
    testing::LedgerWriteMix mix(db, QStringLiteral("shop-1"), unsigned(std::atoi(argv[2])));
    for (int i = 0;; ++i) {
        mix.step();
        if (i == 20) {
            std::printf("writing\n");
            std::fflush(stdout);
        }
    }
}
