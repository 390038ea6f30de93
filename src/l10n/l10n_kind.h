#pragma once

namespace borvik {

// The three languages of the text catalogue. Code below the screens (error
// texts, validators, day headers) needs only this, not the catalogue itself.
enum class L10nKind { uz, ru, en };

}  // namespace borvik
