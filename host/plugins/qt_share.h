#pragma once

#include "platform/share.h"

namespace borvik {

// Linux desktops have no common share sheet: the folder holding the file is
// opened in the file manager, where the user takes it on.
class QtShare final : public Share {
    Q_OBJECT
public:
    bool shareFiles(const QStringList& paths, const QString& mimeType, const QString& text) override;
};

} // namespace borvik
