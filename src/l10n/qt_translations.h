#pragma once

#include "l10n/l10n_kind.h"

#include <QString>

namespace borvik {

// Qt's own texts (file dialogs, context menus, standard buttons) in the
// language of the catalogue: loads Qt's "qtbase_<code>" translation from Qt's
// translations folder and replaces the one installed before. A language Qt
// has no translation for (Uzbek) leaves Qt's English texts. True when a
// translation is installed.
bool installQtTranslations(L10nKind kind, const QString& folder = {});

}  // namespace borvik
