/*
 * Carries the export's texts, already in one language, so that the code laying out rows needs no
 * access to the translations.
 */
#pragma once

#include "domain/entities/ledger_enums.h"
#include "l10n/app_l10n.h"

#include <QString>

#include <functional>

namespace borvik {

// The sheet names, column headers and value labels of one language.
struct ExportLabels {
    QString customersSheet, debtsSheet, paymentsSheet, debtorsSheet;
    QString name, phone, address, balance, lastCredit, lastPayment, tags, archived, note, number, date, customer,
        amount, remaining, status, type, dueDate, description, method, debt, daysOverdue, yes, no;
    // Called while rows are laid out, so all three must be set: calling an empty std::function
    // throws std::bad_function_call.
    std::function<QString(DebtStatus)> statusLabel;
    std::function<QString(PaymentMethod)> methodLabel;
    std::function<QString(DebtKind)> kindLabel;
};

ExportLabels exportLabels(const AppL10n& l10n);

}  // namespace borvik
