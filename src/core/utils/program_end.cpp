/*
 * Holds weak references to the cancel flags given to long work and raises them together when the
 * program begins to end. Making a flag and beginning the end share one mutex, so a flag is either
 * listed when the end walks the list or created already set.
 */
#include "core/utils/program_end.h"

#include <QCoreApplication>
#include <QVariant>

#include <algorithm>
#include <mutex>
#include <vector>

namespace borvik {

namespace {

struct EndFlags {
    std::mutex lock;
    bool begun = false;
    // Weak, so the list does not keep the flags of finished work alive.
    std::vector<std::weak_ptr<std::atomic<bool>>> flags;
};

// Never destroyed: work on other threads may make or poll a flag while the
// statics go.
EndFlags& endFlags() {
    static EndFlags* const flags = new EndFlags;
    return *flags;
}

}  // namespace

CancelFlag cancelledAtProgramEnd() {
    EndFlags& all = endFlags();
    auto flag = std::make_shared<std::atomic<bool>>(false);
    const std::lock_guard<std::mutex> hold(all.lock);
    if (all.begun) {
        flag->store(true);
        return flag;
    }
    // Flags of finished work are dropped as new ones come.
    std::erase_if(all.flags, [](const std::weak_ptr<std::atomic<bool>>& one) { return one.expired(); });
    all.flags.push_back(flag);
    return flag;
}

void beginProgramEnd() {
    EndFlags& all = endFlags();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.begun = true;
    for (const std::weak_ptr<std::atomic<bool>>& one : all.flags) {
        if (const CancelFlag flag = one.lock()) flag->store(true);
    }
    all.flags.clear();
}

bool programEndBegun() {
    EndFlags& all = endFlags();
    const std::lock_guard<std::mutex> hold(all.lock);
    return all.begun;
}

void watchProgramEnd() {
    QCoreApplication* application = QCoreApplication::instance();
    // The property keeps a second call from connecting again. Without an application nothing is
    // marked, so a later call can still connect.
    if (!application || application->property("borvikWatchesItsEnd").toBool()) return;
    application->setProperty("borvikWatchesItsEnd", true);
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &beginProgramEnd);
}

}  // namespace borvik
