#pragma once

#include "core/state/provider.h"
#include "domain/entities/session.h"

#include <QFuture>

#include <optional>

namespace borvik {

// The service's shop-update call as the shop form uses it: sends the name and,
// always, the phone and address (none clears them); gives the shop the
// service returned.
class ShopDetailsService {
public:
    virtual ~ShopDetailsService() = default;
    virtual QFuture<Shop> updateShop(const QString& name, const std::optional<QString>& phone,
                                     const std::optional<QString>& address) = 0;
};

// Made over the service client's shop call.
extern const Provider<ShopDetailsService> shopDetailsServiceProvider;

// Puts the service's shop into the current session, so every screen that
// shows the shop's name shows the new one at once.
void replaceSessionShop(ProviderContainer& container, const Shop& shop);

}  // namespace borvik
