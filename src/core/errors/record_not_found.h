#pragma once

#include "core/errors/app_exception.h"

namespace borvik {

// A row an edit or a delete names is not (any more) a live row of the
// session's shop: deleted meanwhile, perhaps by a pull from another device.
// describeError gives it a text of its own; its key stays the unknown one.
class RecordNotFoundException : public AppException {
public:
    RecordNotFoundException() = default;
    ErrorMessage messageKey() const override { return ErrorMessage::unknown; }
};

}  // namespace borvik
