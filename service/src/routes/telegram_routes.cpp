// Telegram: a code that links a chat with the shop or one of its customers.

#include "route_group.h"

namespace borvik::service::routes {

namespace {

class TelegramRoutes final : public RouteGroup {
public:
    // The base class is constructed first, so m_store and m_config are already set when the two
    // limiters take them.
    explicit TelegramRoutes(const RouteContext& context)
        : RouteGroup(context),
          m_byUser(m_store, "link-codes-user", m_config.throttle.linkCodesPerUser),
          m_byShop(m_store, "link-codes-shop", m_config.throttle.linkCodesPerShop) {}
    void mount(httplib::Server& server) override;

private:
    RateLimiter m_byUser;
    RateLimiter m_byShop;
};

void TelegramRoutes::mount(httplib::Server& server) {
    server.Post(api + "/telegram/link-code", handleBody([this](const httplib::Request& req, httplib::Response& res) {
        const Session s = bearer(req);
        std::optional<std::string> customerId;
        if (req.has_param("customer_id")) {
            customerId = req.get_param_value("customer_id");
            const auto row = m_store.row("customers", *customerId);
            // A missing customer, one of another shop and a deleted one get the same 404, so the
            // answer doesn't tell whether an id exists elsewhere. An absent "deleted_at" counts as
            // null.
            if (!row || row->shopId != s.shop.id || !row->data.value("deleted_at", ojson()).is_null()) {
                fail(404, "NOT_FOUND", "no such customer in this shop");
            }
        }
        // The user's turn comes before the shop's: a user who has run out is refused here and
        // spends none of the turns shared with colleagues.
        takeTurn(m_byUser, s.user.id, res);
        takeTurn(m_byShop, s.shop.id, res);
        // The plain code leaves only in this answer. With codeMinutes at 15 it expires 15 * 60 000
        // = 900 000 ms from now.
        const std::string code = newLinkCode(8);
        // Kept as a hash, like tokens and email codes: the store never holds a usable code.
        m_store.insertLinkCode(LinkCodeRecord{secretHash(code), s.shop.id, s.user.id, customerId, nowMs() + m_config.codeMinutes * 60'000LL});
        // Without a configured bot the link and the name are sent as null, and the code itself is
        // still given.
        const bool bot = !m_config.telegramBot.empty();
        sendData(res, ojson{{"code", code},
                            {"deep_link", bot ? ojson("https://t.me/" + m_config.telegramBot + "?start=" + code) : ojson()},
                            {"bot_username", bot ? ojson(m_config.telegramBot) : ojson()}});
    }));
}

}  // namespace

std::unique_ptr<RouteGroup> telegramRoutes(const RouteContext& context) {
    return std::make_unique<TelegramRoutes>(context);
}

}  // namespace borvik::service::routes
