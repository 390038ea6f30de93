/*
 * Turns audit entries into the words the screen shows, holding no state beyond constant tables:
 * the language comes in with each call. A title is built from a subject name and an action text
 * that must agree in gender. For the before/after sheet, auditShownKeys picks the keys,
 * auditFieldName labels them and auditValue writes each side. The label table does double duty,
 * since a key without a label is also left out of the sheet. groupAuditByDay splits a list of
 * entries into days without reordering them.
 */
#include "features/audit/audit_labels.h"

#include "core/utils/money.h"
#include "domain/entities/ledger_enums.h"
#include "l10n/texts/audit_texts.h"
#include "l10n/texts/shared_texts.h"

#include <QHash>
#include <QRegularExpression>

namespace borvik {

// The last case breaks out to the final return, so a value outside the listed kinds also gets the
// general word instead of running off the end of the function.
QString auditEntityName(AuditEntity entity, L10nKind kind) {
    switch (entity) {
    case AuditEntity::customer: return texts::audit::customer.in(kind);
    // The filter takes loans and credits alike: the word that fits both.
    case AuditEntity::debt: return texts::audit::debtAnyKind.in(kind);
    case AuditEntity::payment: return texts::audit::payment.in(kind);
    case AuditEntity::cash: return texts::audit::cash.in(kind);
    case AuditEntity::other: break;
    }
    return texts::audit::other.in(kind);
}

// For kinds other than debt this is just auditEntityName. A debt is named more closely when one of
// its recorded sides holds a kind as text.
QString auditSubjectName(const AuditEntry& entry, L10nKind kind) {
    if (entry.entity == AuditEntity::debt) {
        // The after side is tried first, so a debt whose kind was changed goes by its new kind. If
        // after has no kind and before holds "qemdo", the second pass finds it and gives the debt
        // word.
        for (const auto* side : {&entry.after, &entry.before}) {
            if (!side->is_object()) continue;
            const auto found = side->find("kind");
            if (found == side->end() || !found->is_string()) continue;
            // Read as the debt itself is read.
            return parseDebtKind(QString::fromStdString(found->get<std::string>())) == DebtKind::qemdo
                       ? texts::audit::debt.in(kind)
                       : texts::audit::debtLoan.in(kind);
        }
        // Entries written before the kind was recorded (cancellations, moved
        // parts) cannot tell a loan from a credit: a word that fits both.
        return texts::audit::debtAnyKind.in(kind);
    }
    return auditEntityName(entry.entity, kind);
}

namespace {

// Picks among the three forms of each action text. Neuter is the fallback, and its texts are the
// ones without a gender suffix.
enum class Gender { masculine, feminine, neuter };

// The grammatical gender of a kind's name: only Russian titles need it.
Gender genderOf(AuditEntity entity) {
    switch (entity) {
    case AuditEntity::customer:
    case AuditEntity::debt: return Gender::masculine;
    case AuditEntity::payment:
    case AuditEntity::cash: return Gender::feminine;
    case AuditEntity::other: break;
    }
    return Gender::neuter;
}

// Returns a reference to one of the shared text objects, so the caller still chooses the language.
// Restore is handled after the switch, which leaves no path without a return.
const L10nText& actionText(AuditAction action, Gender gender) {
    namespace t = texts::audit;
    switch (action) {
    case AuditAction::create:
        return gender == Gender::masculine ? t::createdMasculine : gender == Gender::feminine ? t::createdFeminine : t::created;
    case AuditAction::update:
        return gender == Gender::masculine ? t::changedMasculine : gender == Gender::feminine ? t::changedFeminine : t::changed;
    case AuditAction::remove:
        return gender == Gender::masculine ? t::deletedMasculine : gender == Gender::feminine ? t::deletedFeminine : t::deleted;
    case AuditAction::restore: break;
    }
    return gender == Gender::masculine ? t::restoredMasculine : gender == Gender::feminine ? t::restoredFeminine : t::restored;
}

// The text under a key, or none when the side is not an object, the key is missing or the value is
// not a string (a JSON null included). Callers can compare the result without checking the shape
// of the JSON first.
std::optional<QString> textAt(const nlohmann::ordered_json& side, const char* key) {
    if (!side.is_object()) return std::nullopt;
    const auto found = side.find(key);
    if (found == side.end() || !found->is_string()) return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// True only for the step into "cancelled": "partial" to "cancelled" counts, while a later edit
// with "cancelled" on both sides remains an ordinary change. A before side without a status gives
// none, which differs from "cancelled", so that entry counts too.
bool isCancellation(const AuditEntry& entry) {
    return entry.entity == AuditEntity::debt && entry.action == AuditAction::update &&
           textAt(entry.after, "status") == QStringLiteral("cancelled") &&
           textAt(entry.before, "status") != QStringLiteral("cancelled");
}

}  // namespace

// The sync note is answered first because it has no subject or action to join. The cancellation
// text exists here in the masculine alone, which fits because isCancellation accepts nothing but
// debts, and genderOf makes those masculine.
QString auditTitle(const AuditEntry& entry, L10nKind kind) {
    if (entry.isSyncNote()) return texts::audit::syncNote.in(kind);
    const QString action = isCancellation(entry) ? texts::audit::cancelledMasculine.in(kind)
                                                 : actionText(entry.action, genderOf(entry.entity)).in(kind);
    return auditSubjectName(entry, kind) + QLatin1Char(' ') + action;
}

// Keeps the order in which changedKeys gives the keys; the rows of the sheet follow it. An empty
// result also tells the screen that the entry has no sheet to open.
QStringList auditShownKeys(const AuditEntry& entry) {
    QStringList shown;
    for (const QString& key : entry.changedKeys()) {
        if (key == QLatin1String("customer_id")) continue;
        // A debt's kind is dropped when the after side lacks it, as when only before holds
        // {"kind": "qemdo"}. With a kind in after, the key stays and its row is shown.
        if (key == QLatin1String("kind") && entry.entity == AuditEntity::debt && !entry.after.contains("kind")) continue;
        // English serves only for the lookup here, as the displayed label is fetched later in the
        // user's language. The test relies on every English label differing from its key, at least
        // in letter case; one equal to its key would hide the field.
        if (auditFieldName(key, L10nKind::en) == key) continue;  // no label: a key the user never named
        shown << key;
    }
    return shown;
}

// The action on its own, with no subject to agree with, so it uses the neuter forms.
QString auditActionName(AuditAction action, L10nKind kind) {
    switch (action) {
    case AuditAction::create: return texts::audit::created.in(kind);
    case AuditAction::update: return texts::audit::changed.in(kind);
    case AuditAction::remove: return texts::audit::deleted.in(kind);
    case AuditAction::restore: break;
    }
    return texts::audit::restored.in(kind);
}

// The table is built on the first call and holds pointers to the texts, so one table serves all
// languages. Adding a key here also makes it appear in the before/after sheet, through
// auditShownKeys. Several keys may share a label, as the three date keys do.
QString auditFieldName(const QString& key, L10nKind kind) {
    static const QHash<QString, const L10nText*> labels{
        {QStringLiteral("full_name"), &texts::audit::fieldName},
        {QStringLiteral("name"), &texts::audit::fieldName},
        {QStringLiteral("title"), &texts::audit::fieldName},
        {QStringLiteral("phone"), &texts::audit::fieldPhone},
        {QStringLiteral("address"), &texts::audit::fieldAddress},
        {QStringLiteral("amount"), &texts::audit::fieldAmount},
        {QStringLiteral("remaining"), &texts::audit::fieldRemaining},
        {QStringLiteral("status"), &texts::audit::fieldStatus},
        {QStringLiteral("due_date"), &texts::audit::fieldDueDate},
        {QStringLiteral("debt_date"), &texts::audit::fieldDate},
        {QStringLiteral("payment_date"), &texts::audit::fieldDate},
        {QStringLiteral("occurred_at"), &texts::audit::fieldDate},
        {QStringLiteral("description"), &texts::audit::fieldDescription},
        {QStringLiteral("note"), &texts::audit::fieldNote},
        {QStringLiteral("method"), &texts::audit::fieldMethod},
        {QStringLiteral("credit_limit"), &texts::audit::fieldCreditLimit},
        {QStringLiteral("tags"), &texts::audit::fieldTags},
        {QStringLiteral("is_archived"), &texts::audit::fieldArchived},
        {QStringLiteral("kind"), &texts::audit::fieldKind},
        {QStringLiteral("installments"), &texts::audit::fieldInstallments},
        {QStringLiteral("installment_due_date"), &texts::audit::fieldInstallmentDate},
    };
    // A key that is not in the table gives a null pointer, and the key itself is returned.
    const L10nText* label = labels.value(key);
    return label ? label->in(kind) : key;
}

namespace {

// Keys whose whole numbers are written as money. "price" and "total" have no label, so
// auditShownKeys leaves them out, but auditValue still formats them if asked.
bool isAmountKey(const QString& key) {
    static const QStringList keys{QStringLiteral("amount"), QStringLiteral("remaining"),
                                  QStringLiteral("credit_limit"), QStringLiteral("price"), QStringLiteral("total")};
    return keys.contains(key);
}

// An unknown status reads as open.
QString statusName(const QString& status, L10nKind kind) {
    if (status == QLatin1String("partial")) return texts::shared::statusPartial.in(kind);
    if (status == QLatin1String("closed")) return texts::shared::statusClosed.in(kind);
    if (status == QLatin1String("cancelled")) return texts::shared::statusCancelled.in(kind);
    return texts::shared::statusOpen.in(kind);
}

// An unknown method reads as cash.
QString methodName(const QString& method, L10nKind kind) {
    if (method == QLatin1String("card")) return texts::audit::methodCard.in(kind);
    if (method == QLatin1String("transfer")) return texts::audit::methodTransfer.in(kind);
    if (method == QLatin1String("other")) return texts::audit::methodOther.in(kind);
    return texts::audit::methodCash.in(kind);
}

// A string is taken out of the JSON directly because dump() would keep its quotes and escapes.
// Other values become JSON text, so a list of tags comes out as ["a","b"].
QString jsonText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

}  // namespace

// The checks run from the special to the general: no value, then keys with their own wording, then
// booleans, then plain text. Each keyed branch also checks the type, so a value of an unexpected
// type falls through to the general text instead of making get throw.
QString auditValue(const QString& key, const nlohmann::ordered_json* value, L10nKind kind) {
    static const QString dash = QStringLiteral("—");
    // The pointer is tested first because the later tests dereference it. A missing key, a JSON
    // null and an empty string all show the same dash.
    if (!value || value->is_null() || (value->is_string() && value->get<std::string>().empty())) return dash;
    if (isAmountKey(key) && value->is_number_integer()) {
        return Money::formatWithSuffix(value->get<qint64>(), texts::shared::currencySuffix.in(kind));
    }
    if (key == QLatin1String("status") && value->is_string()) return statusName(jsonText(*value), kind);
    if (key == QLatin1String("method") && value->is_string()) return methodName(jsonText(*value), kind);
    if (key == QLatin1String("kind") && value->is_string()) {
        // Read as the debt itself is read.
        return parseDebtKind(jsonText(*value)) == DebtKind::qemdo ? texts::audit::debt.in(kind)
                                                                  : texts::audit::debtLoan.in(kind);
    }
    if (value->is_boolean()) return value->get<bool>() ? texts::audit::yes.in(kind) : texts::audit::no.in(kind);
    const QString text = jsonText(*value);
    // The T is required, so a plain date passes through whole. The cut at 10 keeps the year, month
    // and day with their dashes: 4 + 1 + 2 + 1 + 2 characters.
    static const QRegularExpression isoDateTime(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T"));
    if (isoDateTime.match(text).hasMatch()) return text.left(10);
    return text;
}

// Days come in the order of their first entry, and entries keep their order within a day. Entries
// on days A, A, B, A give group A with three entries, then group B with one. An empty list gives
// no groups.
QList<AuditDayGroup> groupAuditByDay(const QList<AuditEntry>& entries) {
    QList<AuditDayGroup> groups;
    // Holds positions in groups, not pointers, because append may move the elements.
    QHash<QDate, qsizetype> indexOf;
    for (const AuditEntry& entry : entries) {
        const QDate day = entry.createdAt.toLocalTime().date();
        const auto found = indexOf.constFind(day);
        if (found == indexOf.cend()) {
            // Must come before the append: the size at this moment is the index the new group is
            // about to get.
            indexOf.insert(day, groups.size());
            groups.append({day, {entry}});
        } else {
            groups[*found].entries.append(entry);
        }
    }
    return groups;
}

}  // namespace borvik
