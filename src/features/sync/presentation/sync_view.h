#pragma once

#include "data/sync/sync_service.h"
#include "shared/widgets/account_icons.h"

#include <QColor>
#include <QString>

namespace borvik {

class ThemeData;

// How the badge or the Settings block shows a status with a pending count.
struct SyncView {
    enum class Tone { primary, debt, outline, advance, warning };
    AccountIcon icon;
    Tone tone;
    QString text;
    bool spinner = false;  // the badge shows a progress circle instead of the icon
};

// The badge's rule: syncing, error, offline, nothing pending, else "N pending".
SyncView badgeView(const SyncStatus& status, qint64 pending);
// The Settings block's rule: the same, except that while syncing its icon and
// colour follow the pending count and only the text says "Syncing".
SyncView sectionView(const SyncStatus& status, qint64 pending);
QColor toneColor(SyncView::Tone tone, const ThemeData& theme);

// The badge's count text: "!" on an error with nothing pending, the count when
// something is pending, otherwise nothing.
QString badgeCount(const SyncStatus& status, qint64 pending);

}  // namespace borvik
