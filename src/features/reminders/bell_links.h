#pragma once

#include "core/state/provider.h"
#include "domain/entities/scheduled_payment.h"

#include <QImage>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace borvik {

/**
 * What the bell's blocks of bills and of special days lead to, given by the
 * features that own those screens from their register functions. Unbound, a
 * bill is a plain line, an event shows its icon, and neither block has "All".
 */
struct BellBillLinks {
    // A bill's row with its own pay and delete actions.
    std::function<QWidget*(ProviderContainer& container, const ScheduledPaymentView& bill, QWidget* parent)> row;
    // Opens the list of all bills over `anchor`.
    std::function<void(QWidget* anchor, ProviderContainer& container)> openAll;
};
extern const Provider<BellBillLinks> bellBillLinksProvider;

struct BellEventLinks {
    // The item's stored photo, or a null image while there is none or it is
    // still being read; `changed` is called when it arrives or changes, for
    // as long as `context` lives.
    std::function<QImage(ProviderContainer& container, const QString& itemId, QObject* context,
                         std::function<void()> changed)>
        photo;
    // Opens the calendar over `anchor`.
    std::function<void(QWidget* anchor, ProviderContainer& container)> openAll;
};
extern const Provider<BellEventLinks> bellEventLinksProvider;

}  // namespace borvik
