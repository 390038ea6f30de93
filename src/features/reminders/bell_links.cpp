/*
 * Creates the link objects of the bell's blocks with no callback set, for the owning features to
 * fill in.
 */
#include "features/reminders/bell_links.h"

namespace borvik {

const Provider<BellBillLinks> bellBillLinksProvider("bellBillLinks",
                                                    [](Ref&) { return std::make_shared<BellBillLinks>(); });

const Provider<BellEventLinks> bellEventLinksProvider("bellEventLinks",
                                                      [](Ref&) { return std::make_shared<BellEventLinks>(); });

}  // namespace borvik
