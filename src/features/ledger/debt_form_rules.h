#pragma once

#include "domain/entities/debt.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// The arithmetic of the debt form and its schedule editor, apart from the
// widgets so that each rule is tested as a table.

// One goods line as typed.
struct ItemLineInput {
    QString name;
    QString quantity = QStringLiteral("1");
    QString unit;
    QString price;

    // The quantity in thousandths ("," reads as "."); 0 when it is not a number.
    qint64 qtyMilli() const;
    // The price as every money field reads it; 0 when it is no amount.
    qint64 priceTiyin() const;
    // A name, a quantity above 0 and a price above 0.
    bool isComplete() const;
    // qtyMilli x price / 1000 (the remainder dropped); none when incomplete or
    // when the product does not fit.
    std::optional<qint64> total() const;
    DebtItemDraft toDraft() const;
};

// The sum of the complete lines' totals.
qint64 itemsTotal(const QList<ItemLineInput>& lines);
bool hasCompleteItem(const QList<ItemLineInput>& lines);

// One schedule row as typed.
struct ScheduleRowInput {
    QDate dueDate;
    QString amount;
};

// The sum of the rows that read as amounts (others count 0).
qint64 scheduleTotal(const QList<ScheduleRowInput>& rows);
// No rows: never. An amount that does not read: always. Else total != amount.
bool scheduleMismatch(const QList<ScheduleRowInput>& rows, const QString& amountText);
// Rows whose amount does not read as an amount above 0: the form refuses to
// save them (a part of 0 would be a schedule line nobody can pay).
QList<int> invalidScheduleRows(const QList<ScheduleRowInput>& rows);
QList<InstallmentDraft> scheduleDrafts(const QList<ScheduleRowInput>& rows);

// An even monthly schedule for the chips: start = the due date, else the
// debt date + 30 days; nothing when months or the amount is below 1.
QList<InstallmentDraft> monthlySchedule(const QString& amountText, int months, const std::optional<QDate>& dueDate,
                                        const QDate& debtDate);
// The base for an added row: the last row's date, else the due date, else the debt date.
QDate scheduleBaseDate(const QList<ScheduleRowInput>& rows, const std::optional<QDate>& dueDate,
                       const QDate& debtDate);
// The date of an added row: in the month after the base's, on the base's day
// clamped to that month (31 January -> 28 or 29 February), as the chips'
// schedules are: a monthly plan never skips a month. A base on the last day
// of its month that the first row's later day was clamped to takes that day
// back (31 January, 29 February -> 31 March), so rows added one by one fall
// where the chips put them.
QDate nextScheduleDate(const QList<ScheduleRowInput>& rows, const std::optional<QDate>& dueDate,
                       const QDate& debtDate);
// The drafts when they differ from the stored instalments (count, an amount or
// a date), else none: an unchanged schedule is not sent.
std::optional<QList<InstallmentDraft>> changedSchedule(const QList<InstallmentDraft>& drafts,
                                                       const QList<Installment>& stored);

// How much of each row the paid amount covers, rows taken in order.
QList<qint64> coveredParts(const QList<qint64>& amounts, qint64 paid);

}  // namespace borvik
