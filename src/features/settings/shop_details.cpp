#include "features/settings/shop_details.h"

#include "data/remote/management_api.h"
#include "features/auth/session_providers.h"


namespace borvik {

namespace {

// The form always sends the phone and the address: a blank field clears it.
class ServiceShopDetails final : public ShopDetailsService {
public:
    explicit ServiceShopDetails(std::shared_ptr<ApiClient> api) : m_api(std::move(api)) {}
    QFuture<Shop> updateShop(const QString& name, const std::optional<QString>& phone,
                             const std::optional<QString>& address) override {
        return m_api.updateShop(name, std::optional(phone), std::optional(address));
    }

private:
    ManagementApi m_api;
};

}  // namespace

const Provider<ShopDetailsService> shopDetailsServiceProvider(
    "shopDetailsService", [](Ref& ref) -> std::shared_ptr<ShopDetailsService> {
        return std::make_shared<ServiceShopDetails>(ref.watch(apiClientProvider));
    });

void replaceSessionShop(ProviderContainer& container, const Shop& shop) {
    // The controller also keeps the new shop for a start without a network.
    if (AuthController* controller = authControllerOf(container)) return controller->replaceShop(shop);
    auto auth = container.read(authControllerProvider);
    std::optional<Session> session = auth->state().value().value_or(std::nullopt);
    if (!session) return;
    session->shop = shop;
    auth->setValue(session);
}

}  // namespace borvik
