#pragma once

#include "domain/entities/session.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace borvik {

class ApiClient;

// The owner's calls about the shop, through the shared client (its token,
// refresh and time-outs apply).
class ManagementApi {
public:
    explicit ManagementApi(std::shared_ptr<ApiClient> api);

    // PATCH "/shops/me": the name always; the phone and address when given,
    // where a value given as none is sent as null and clears it. Gives the
    // shop the service stored; fails with the service's failure kind.
    QFuture<Shop> updateShop(const QString& name, const std::optional<std::optional<QString>>& phone,
                             const std::optional<std::optional<QString>>& address);

private:
    std::shared_ptr<ApiClient> m_api;
};

}  // namespace borvik
