#pragma once

#include "shared/widgets/app_text_field.h"

namespace borvik {

// The PIN entry of the lock screen and the PIN dialogs: characters hidden as
// "•", digits only, at most 6 with no counter, numeric keyboard.
AppTextField* makePinField(const QString& label, QWidget* parent = nullptr);

}  // namespace borvik
