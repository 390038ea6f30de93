#include "shared/widgets/lost_edit_view.h"

#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/money.h"
#include "core/utils/phone.h"
#include "l10n/app_l10n.h"
#include "domain/entities/debt.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/record_kind.h"
#include "shared/widgets/screen_widgets.h"
#include "data/sync/debt_schedule.h"
#include "data/sync/sync_payloads.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace borvik {

namespace t = texts::sync;

// Named, so a unity build that joins this file with its neighbours keeps
// these helpers apart from theirs.
namespace lost_edit_words {

// The currency a money column of the note is in: so'm for the columns
// named for it (a rate, a so'm value), whatever the wallet; otherwise the
// currency of the side's wallet. None for a column that holds no money, as
// the record's table declares it.
std::optional<QString> moneyCurrency(const LostEdit& edit, const QString& field, const QString& sideCurrency) {
    if (!isMoneyColumn(edit.table, field)) return std::nullopt;
    if (field.contains(QLatin1String("uzs"))) return QStringLiteral("UZS");
    return sideCurrency;
}

QString fieldLabel(const QString& field, L10nKind kind) {
    static const std::pair<const char*, const L10nText*> names[] = {
        {"amount", &t::fieldAmount},         {"description", &t::fieldDescription}, {"full_name", &t::fieldName},
        {"name", &t::fieldName},             {"phone", &t::fieldPhone},             {"lender_phone", &t::fieldPhone},
        {"due_date", &t::fieldDueDate},      {"note", &t::fieldNote},               {"address", &t::fieldAddress},
        {"paid_entry_id", &t::fieldPayment}, {"title", &t::fieldTitle},             {"account_id", &t::fieldWallet},
        {"category_id", &t::fieldCategory},  {"occurred_at", &t::fieldWhen},        {"debt_date", &t::fieldDate},
        {"payment_date", &t::fieldDate},     {"paid_date", &t::fieldDate},          {"item_date", &t::fieldDate},
        {"borrowed_date", &t::fieldDate},    {"due_time", &t::fieldTime},           {"lender_name", &t::fieldLender},
        {"rate_to_uzs", &t::fieldRate},      {"repeat_rule", &t::fieldRepeat},      {"credit_limit", &t::fieldCreditLimit},
        {"is_archived", &t::fieldArchived},  {"qty", &t::fieldQty},                 {"price", &t::fieldPrice},
        {"total", &t::fieldAmount},          {"counterparty", &t::fieldCounterparty}, {"customer_id", &t::fieldCustomer},
        {"installments", &t::fieldSchedule}, {"order_id", &t::fieldOrder},        {"status", &t::fieldStatus},           {"subtitle", &t::fieldAuthor},
        {"method", &texts::ledger::paymentMethod}, {"currency", &t::fieldCurrency}, {"kind", &t::fieldKind},
        {"direction", &t::fieldKind},
    };
    for (const auto& [name, text] : names) {
        if (field == QLatin1String(name)) return text->in(kind);
    }
    return t::fieldOther.in(kind);
}

QString moneyText(qint64 amount, const QString& currency, L10nKind kind) {
    if (currency.isEmpty() || currency == QLatin1String("UZS")) {
        return Money::formatWithSuffix(amount, texts::shared::currencySuffix.in(kind));
    }
    return Money::format(amount) + QLatin1Char(' ') + currency;
}

// The kind of record as the owner calls it: an expense or an income, a bill...
QString recordKind(const LostEdit& edit, L10nKind kind) {
    return recordKindWord(edit.table, kind, edit.record.income);
}

// The currency a money value of the note is in: that of the wallet the
// same side of the note names, when the note moves the record between
// wallets; the record's own otherwise.
QString currencyOf(const LostEdit& edit, const LostValue& of, bool mine) {
    if (mine && !of.mineWallet.isEmpty()) return edit.currencies.value(of.mineWallet, edit.record.currency);
    for (const LostValue& value : edit.values) {
        if (value.field != QLatin1String("account_id")) continue;
        const nlohmann::json& side = mine ? value.mine : value.kept;
        if (!side.is_string()) break;
        return edit.currencies.value(QString::fromStdString(side.get<std::string>()), edit.record.currency);
    }
    return edit.record.currency;
}

// A credit as the bell names a debt elsewhere: its kind, its number, its
// description and its day ("Credit N-000012 "Fridge", 12 December").
QString creditText(const CreditName& credit, L10nKind kind, const QString& localeTag) {
    QString text = recordValueWord(QStringLiteral("debts"), QStringLiteral("kind"), credit.kind, kind)
                       .value_or(texts::ledger::kindLoan.in(kind));
    if (credit.number) {
        Debt numbered;
        numbered.number = credit.number;
        if (const std::optional<QString> label = numbered.label()) text += QLatin1Char(' ') + *label;
    }
    if (!credit.description.isEmpty()) text += QLatin1Char(' ') + t::quoted.in(kind).arg(credit.description);
    if (credit.day.isValid()) text += QStringLiteral(", ") + AppDate::dayShort(credit.day, localeTag);
    return text;
}

// The credits a part of one (or a payment) names, one after another.
QString creditsText(const LostEdit& edit, L10nKind kind, const QString& localeTag) {
    QStringList credits;
    for (const CreditName& credit : edit.record.credits) credits << creditText(credit, kind, localeTag);
    return credits.join(QStringLiteral("; "));
}

}  // namespace lost_edit_words


QString lostRecordText(const LostEdit& edit, L10nKind kind, const QString& localeTag) {
    QString text = lost_edit_words::recordKind(edit, kind);
    const QString title = edit.owner.isEmpty() || edit.table == QLatin1String("customers")
                              ? edit.record.title
                              : (edit.record.title.isEmpty() ? edit.owner
                                                             : edit.owner + QStringLiteral(", ") + edit.record.title);
    if (!title.isEmpty()) text += QLatin1Char(' ') + t::quoted.in(kind).arg(title);
    if (edit.record.day && edit.record.day->isValid()) {
        const QString day = AppDate::dayShort(*edit.record.day, localeTag);
        const bool due = edit.table == QLatin1String("cash_scheduled") || edit.table == QLatin1String("debt_installments");
        text += QStringLiteral(", ") + (due ? t::dueOn.in(kind).arg(day) : day);
    }
    // A part of a credit, or a payment: which of the customer's credits.
    const QString credits = lost_edit_words::creditsText(edit, kind, localeTag);
    if (!credits.isEmpty()) text += QStringLiteral(" · ") + credits;
    return text;
}

QString lostValuesText(const LostEdit& edit, L10nKind kind, const QString& localeTag) {
    QString refusedHead;
    // The record by its title, or, for a part of a credit or a payment, by
    // its customer and its credit; with its amount.
    const QString credits = lost_edit_words::creditsText(edit, kind, localeTag);
    QString title = edit.record.title;
    if (!credits.isEmpty() && !edit.owner.isEmpty()) {
        title = title.isEmpty() ? edit.owner : edit.owner + QStringLiteral(", ") + title;
    }
    QString what = title.isEmpty() ? QString() : t::quoted.in(kind).arg(title);
    QStringList about;
    if (edit.record.amount) about << lost_edit_words::moneyText(*edit.record.amount, edit.record.currency, kind);
    if (!credits.isEmpty()) about << credits;
    if (!about.isEmpty()) {
        const QString aside = about.join(QStringLiteral("; "));
        what = what.isEmpty() ? aside : QStringLiteral("%1 (%2)").arg(what, aside);
    }
    if (!edit.refusal.isEmpty()) {
        // Refused for the author's role: what the owner alone may do, and
        // that the record is as it was. No value is the user's to apply again.
        static const std::pair<const char*, const L10nText*> refusals[] = {
            {"delete", &t::refusedDelete},
            {"cancel", &t::refusedCancel},
            {"restore", &t::refusedRestore},
            {"owner_books", &t::refusedOwnerBooks},
        };
        const L10nText* sentence = &t::refusedByRole;
        for (const auto& [name, text] : refusals) {
            if (edit.refusal == QLatin1String(name)) sentence = text;
        }
        // A change of a debt's schedule that dropped a part is refused for
        // that part: the debt itself was never deleted.
        const bool droppedPart = edit.refusal == QLatin1String("delete") && !edit.isDeletion() &&
                                 std::any_of(edit.values.begin(), edit.values.end(), [](const LostValue& value) {
                                     return value.field == QLatin1String(debt_schedule::kKey);
                                 });
        if (droppedPart) sentence = &t::refusedDeletePart;
        const QString head = sentence->in(kind).arg(lost_edit_words::recordKind(edit, kind).toLower(), what).simplified();
        // A deletion or a cancel says it all; any other change undone says
        // what it was.
        if (edit.isDeletion() || edit.refusal == QLatin1String("cancel") || edit.values.isEmpty()) return head;
        refusedHead = head;
    }
    if (edit.isDeletion()) {
        return t::lostDeleted.in(kind).arg(lost_edit_words::recordKind(edit, kind).toLower(), what).simplified();
    }
    if (edit.isNotKept()) {
        return t::lostNotKept.in(kind).arg(lost_edit_words::recordKind(edit, kind).toLower(), what).simplified();
    }
    const auto shown = [&](const LostValue& of, const nlohmann::json& value, bool mine) -> QString {
        const QString& field = of.field;
        const bool empty = value.is_null() || (value.is_string() && value.get<std::string>().empty());
        if (field == QLatin1String("paid_entry_id")) {
            if (empty) return t::notPaid.in(kind);
            const QString id = QString::fromStdString(value.get<std::string>());
            const auto mark = edit.paidMarks.constFind(id);
            if (mark == edit.paidMarks.constEnd()) return t::paymentMade.in(kind);
            return t::paidOn.in(kind).arg(AppDate::dayShort(mark->day, localeTag), mark->wallet);
        }
        if (empty) return t::lostEmpty.in(kind);
        if (value.is_array()) {
            // A schedule: its parts' amounts in due order, as the schedule editor lists them.
            QStringList parts;
            for (const nlohmann::json& part : value) {
                const auto amount = part.is_object() ? part.find("amount") : part.end();
                if (part.is_object() && amount != part.end() && amount->is_number_integer()) {
                    parts << Money::format(amount->get<qint64>());
                }
            }
            return parts.isEmpty() ? t::lostEmpty.in(kind) : parts.join(QStringLiteral(" + "));
        }
        if (value.is_boolean()) return (value.get<bool>() ? t::yes : t::no).in(kind);
        if (value.is_number_integer()) {
            const std::optional<QString> currency =
                lost_edit_words::moneyCurrency(edit, field, lost_edit_words::currencyOf(edit, of, mine));
            if (currency) return lost_edit_words::moneyText(value.get<qint64>(), *currency, kind);
        }
        if (value.is_string()) {
            const QString text = QString::fromStdString(value.get<std::string>());
            if (field.endsWith(QLatin1String("_id"))) return edit.names.value(text, t::otherRecord.in(kind));
            if (isDayColumn(field)) {
                const QDate day = QDate::fromString(text, Qt::ISODate);
                if (day.isValid()) return AppDate::dayShort(day, localeTag);
            }
            if (text.contains(QLatin1Char('T'))) {
                const QDateTime instant = QDateTime::fromString(text, Qt::ISODateWithMs);
                if (instant.isValid()) {
                    return AppDate::dayShort(instant.toLocalTime().date(), localeTag) + QLatin1Char(' ') +
                           AppDate::clock(instant, localeTag);
                }
            }
            // A phone as the customer's and the lender's screens show it.
            if (field == QLatin1String("phone") || field == QLatin1String("lender_phone")) return displayPhone(text);
            // A status, a direction, a repeat: in the words of its form.
            if (const std::optional<QString> word = recordValueWord(edit.table, field, text, kind)) return *word;
            return text;
        }
        if (value.is_number()) return QString::fromStdString(value.dump());
        return t::lostEmpty.in(kind);
    };
    QStringList lines;
    if (!refusedHead.isEmpty()) lines << refusedHead;
    // Deleted there: no value of it was kept, so none is shown as kept.
    const bool gone = edit.lostToDeletion();
    if (gone) {
        const L10nText& head = edit.paymentKept() ? t::lostGonePaymentKept : t::lostGone;
        lines << head.in(kind).arg(lost_edit_words::recordKind(edit, kind).toLower(), what).simplified();
    }
    for (const LostValue& value : edit.values) {
        QString label = lost_edit_words::fieldLabel(value.field, kind);
        if (edit.table == QLatin1String("cash_entries") && value.field == QLatin1String("note")) {
            // The entry form asks "What for?" (or "From what?"): the same words, as a label.
            label = (edit.record.income ? texts::cash::noteIncome : texts::cash::noteExpense).in(kind);
            if (label.endsWith(QLatin1Char('?'))) label.chop(1);
        }
        lines << (gone ? t::lostValueGone.in(kind).arg(label, shown(value, value.mine, true))
                       : t::lostValue.in(kind).arg(label, shown(value, value.mine, true),
                                                   shown(value, value.kept, false)));
    }
    return lines.join(QLatin1Char('\n'));
}

void askToReapply(QWidget* anchor, const QString& values, std::function<QFuture<void>()> reapply, bool deletion) {
    QPointer<QWidget> guard(anchor);
    const QString title = deletion ? t::deleteAgain() : t::lostBlock();
    const QString question = deletion ? t::deleteAgainWhy() : t::lostWhy();
    thenOn(ConfirmDialog::show(anchor, title, values + QStringLiteral("\n\n") + question,
                               deletion ? t::deleteAgain() : t::applyAgain()),
           anchor, [guard, deletion, reapply = std::move(reapply)](bool yes) {
               if (!yes || !guard) return;
               // A value the record can no longer take (a payment has locked the
               // amount, the record is gone) says so, and the note stays.
               runWrite<void>(
                   guard, reapply,
                   [guard, deletion] {
                       if (guard) AppSnackbar::success(guard, deletion ? t::deletedAgain() : t::appliedAgain());
                   },
                   [guard](const std::exception_ptr& error) {
                       if (guard) AppSnackbar::error(guard, t::notAppliedAgain().arg(describeFailure(error)));
                   });
           });
}

QWidget* lostEditsBlock(const QList<LostEdit>& edits, std::function<QFuture<void>(const LostEdit& shown)> reapply,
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
    const QString locale = activeLocaleTag();
    column->addWidget(makeLabel(t::lostBlock(), "titleSmall", block));
    for (const LostEdit& edit : edits) {
        const QString id = edit.id;
        const QString values = lostValuesText(edit, kind, locale);
        const bool deletion = edit.isDeletion();
        QLabel* text = makeLabel(values, "bodyMedium", block);
        text->setWordWrap(true);
        column->addWidget(text);
        auto* actions = new QHBoxLayout;
        QPointer<QWidget> guard(block);
        // A record deleted there, a change refused for the user's role, or
        // one nobody can say was the user's, takes nothing again: its note is
        // only told.
        AppButton* again = nullptr;
        if (edit.canApplyAgain()) {
            again = new AppButton(deletion ? t::deleteAgain() : t::applyAgain(), block);
            again->setVariant(AppButton::Variant::text);
            again->setAction([guard, values, reapply, edit, deletion] {
                if (guard) askToReapply(guard, values, [reapply, edit] { return reapply(edit); }, deletion);
            });
        }
        auto* hide = new AppButton(t::dismissLost(), block);
        hide->setVariant(AppButton::Variant::text);
        hide->setAction([guard, dismiss, id] {
            if (guard) runWrite<void>(guard, [dismiss, id] { return dismiss(id); }, [] {});
        });
        if (again) actions->addWidget(again);
        actions->addWidget(hide);
        actions->addStretch(1);
        column->addLayout(actions);
    }
    return block;
}

}  // namespace borvik
