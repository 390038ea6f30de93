#include "shared/widgets/lost_edit_view.h"

#include "core/utils/async_step.h"
#include "core/utils/money.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/record_kind.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace borvik {

namespace t = texts::sync;

QString lostValuesText(const LostEdit& edit, L10nKind kind) {
    const QString som = texts::shared::currencySuffix.in(kind);
    const auto shown = [&](const QString& field, const nlohmann::json& value) {
        const bool empty = value.is_null() || (value.is_string() && value.get<std::string>().empty());
        // The payment of a bill is told as made or not, never by its record's key.
        if (field == QLatin1String("paid_entry_id")) return empty ? t::paymentNone.in(kind) : t::paymentMade.in(kind);
        if (empty) return t::lostEmpty.in(kind);
        if (value.is_string()) return QString::fromStdString(value.get<std::string>());
        if (value.is_number_integer() && field.contains(QLatin1String("amount"))) {
            return Money::formatWithSuffix(value.get<qint64>(), som);
        }
        return QString::fromStdString(value.dump());
    };
    const auto fieldName = [&](const QString& field) {
        static const std::pair<const char*, const L10nText*> names[] = {
            {"amount", &t::fieldAmount}, {"description", &t::fieldDescription}, {"full_name", &t::fieldName},
            {"phone", &t::fieldPhone},   {"due_date", &t::fieldDueDate},        {"note", &t::fieldNote},
            {"address", &t::fieldAddress},
            {"paid_entry_id", &t::fieldPayment},
        };
        for (const auto& [name, text] : names) {
            if (field == QLatin1String(name)) return text->in(kind);
        }
        return field;
    };
    QStringList lines;
    for (const LostValue& value : edit.values) {
        lines << t::lostValue.in(kind).arg(fieldName(value.field), shown(value.field, value.mine),
                                           shown(value.field, value.kept));
    }
    return lines.join(QLatin1Char('\n'));
}

void askToReapply(QWidget* anchor, const QString& values, std::function<QFuture<void>()> reapply) {
    QPointer<QWidget> guard(anchor);
    thenOn(
        ConfirmDialog::show(anchor, t::lostBlock(), values + QStringLiteral("\n\n") + t::lostWhy(), t::applyAgain()),
        anchor, [guard, reapply = std::move(reapply)](bool yes) {
            if (!yes || !guard) return;
            // A value the record can no longer take (a payment has locked the
            // amount, the record is gone) says so, and the note stays.
            runWrite<void>(
                guard, reapply,
                [guard] {
                    if (guard) AppSnackbar::success(guard, t::appliedAgain());
                },
                [guard](const std::exception_ptr& error) {
                    if (guard) AppSnackbar::error(guard, t::notAppliedAgain().arg(describeFailure(error)));
                });
        });
}

QWidget* lostEditsBlock(const QList<LostEdit>& edits, std::function<QFuture<void>(const QString& id)> reapply,
                        std::function<QFuture<void>(const QString& id)> dismiss, QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setObjectName(QStringLiteral("lostEdits"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    if (edits.isEmpty()) {
        block->hide();
        return block;
    }
    const L10nKind kind = AppL10n::of().kind();
    column->addWidget(makeLabel(t::lostBlock(), "titleSmall", block));
    for (const LostEdit& edit : edits) {
        const QString id = edit.id;
        const QString values = lostValuesText(edit, kind);
        QLabel* text = makeLabel(values, "bodyMedium", block);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* actions = new QHBoxLayout;
        auto* again = new AppButton(t::applyAgain(), block);
        again->setVariant(AppButton::Variant::text);
        QPointer<QWidget> guard(block);
        again->setAction([guard, values, reapply, id] {
            if (guard) askToReapply(guard, values, [reapply, id] { return reapply(id); });
        });
        auto* hide = new AppButton(t::dismissLost(), block);
        hide->setVariant(AppButton::Variant::text);
        hide->setAction([guard, dismiss, id] {
            if (guard) runWrite<void>(guard, [dismiss, id] { return dismiss(id); }, [] {});
        });
        actions->addWidget(again);
        actions->addWidget(hide);
        actions->addStretch(1);
        column->addLayout(actions);
    }
    return block;
}

}  // namespace borvik
