#include "core/state/root_providers.h"

#include <stdexcept>

namespace borvik {

namespace {

EngineContext*& contextSlot() {
    static EngineContext* context = nullptr;
    return context;
}

}  // namespace

void setEngineContext(EngineContext* context) { contextSlot() = context; }

const Provider<EngineContext> engineContextProvider("engineContext", [](Ref&) {
    EngineContext* context = contextSlot();
    if (!context) {
        throw std::logic_error("the engine context is read before the entry point set it");
    }
    // The host owns the context for the life of the process.
    return std::shared_ptr<EngineContext>(context, [](EngineContext*) {});
});

const Provider<AppDatabase> databaseProvider("database", [](Ref& ref) {
    auto database = std::make_shared<AppDatabase>(openAppDatabase());
    ref.onDispose([database] { database->close(); });
    return database;
});

}  // namespace borvik
