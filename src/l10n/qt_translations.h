#pragma once

#include "l10n/l10n_kind.h"

#include <QString>

namespace borvik {

// Qt's own texts (file dialogs, context menus, standard buttons) in the
// language of the catalogue: loads Qt's "qtbase_<code>" translation from Qt's
// translations folder and replaces the one installed before. For Uzbek, which
// Qt has no translation for, the dialogs the app opens (the file dialog, the
// message boxes' standard buttons) take their texts from the app's catalogue;
// Qt's other texts stay English. True when a translation is installed.
bool installQtTranslations(L10nKind kind, const QString& folder = {});

}  // namespace borvik
