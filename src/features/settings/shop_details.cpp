#include "features/settings/shop_details.h"

#include "features/auth/session_providers.h"

#include <stdexcept>

namespace borvik {

const Provider<ShopDetailsService> shopDetailsServiceProvider(
    "shopDetailsService", [](Ref&) -> std::shared_ptr<ShopDetailsService> {
        throw std::logic_error("the shop service is not connected in this build");
    });

void replaceSessionShop(ProviderContainer& container, const Shop& shop) {
    auto auth = container.read(authControllerProvider);
    std::optional<Session> session = auth->state().value().value_or(std::nullopt);
    if (!session) return;
    session->shop = shop;
    auth->setValue(session);
}

}  // namespace borvik
