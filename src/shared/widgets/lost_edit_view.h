#pragma once

#include "data/sync/lost_edits.h"
#include "l10n/l10n_text.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>

namespace borvik {

// The record a lost edit is of, by kind and title as its screen names it,
// with its day ("Bill "Water", due 24 December", "Expense "Tovar", 17 December").
QString lostRecordText(const LostEdit& edit, L10nKind kind, const QString& localeTag);

// The values of a lost edit, one line each: the field by its form's label,
// the user's value and the value kept, each as the app shows it ("Amount:
// yours 7 000 so'm, kept 5 000 so'm"); a lost deletion as one sentence.
QString lostValuesText(const LostEdit& edit, L10nKind kind, const QString& localeTag);

// Asks whether to apply a lost edit again (delete the record again, for a
// lost deletion); on a yes runs `reapply` and reports it over `anchor`.
void askToReapply(QWidget* anchor, const QString& values, std::function<QFuture<void>()> reapply,
                  bool deletion = false);

// A block for a record's screen: each lost edit of the record with its
// values, "Apply again" and "Dismiss".
QWidget* lostEditsBlock(const QList<LostEdit>& edits, std::function<QFuture<void>(const LostEdit& shown)> reapply,
                        std::function<QFuture<void>(const QString& id)> dismiss, QWidget* parent);

}  // namespace borvik
