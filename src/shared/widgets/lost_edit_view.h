#pragma once

#include "data/sync/lost_edits.h"
#include "l10n/l10n_text.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>

namespace borvik {

// The values of a lost edit, one line each: the field, the user's value and
// the value kept ("Amount: yours 7 000 so'm, kept 5 000 so'm").
QString lostValuesText(const LostEdit& edit, L10nKind kind);

// Asks whether to apply a lost edit again; on a yes runs `reapply` and
// reports it over `anchor`.
void askToReapply(QWidget* anchor, const QString& values, std::function<QFuture<void>()> reapply);

// A block for a record's screen: each lost edit of the record with its
// values, "Apply again" and "Dismiss".
QWidget* lostEditsBlock(const QList<LostEdit>& edits, std::function<QFuture<void>(const QString& id)> reapply,
                        std::function<QFuture<void>(const QString& id)> dismiss, QWidget* parent);

}  // namespace borvik
