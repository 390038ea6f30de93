#pragma once

#include "features/ledger/debt_form_rules.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace borvik {

class DateTile;
class MoneyField;
class MoneyText;

/**
 * The instalment schedule section of the debt form: chips for an even 3-,
 * 6- or 12-month schedule or none, rows of date and amount, the total (red
 * with a warning while it differs from the debt's amount), and "Add date".
 * The form tells it where its amount, due date and debt date are.
 */
class ScheduleEditor : public QWidget {
    Q_OBJECT
public:
    struct FormValues {
        std::function<QString()> amountText;
        std::function<std::optional<QDate>()> dueDate;
        std::function<QDate()> debtDate;
    };

    ScheduleEditor(FormValues form, QWidget* parent = nullptr);

    // Replaces all rows.
    void setRows(const QList<InstallmentDraft>& rows);
    QList<ScheduleRowInput> rows() const;
    // The paid part of the edited debt, for the marks of covered rows.
    void setPaid(qint64 paid);

    void setMonths(int months);
    void addRow();
    void removeRow(int index);
    void pickRowDate(int index);

    bool mismatch() const;
    // Re-reads the total, the banner and the marks (the form's amount changed).
    void refresh();

    MoneyField* amountFieldOf(int row) const;
    DateTile* dateTileOf(int row) const;
    QLabel* markOf(int row) const;
    QWidget* banner() const { return m_banner; }
    QWidget* totalLine() const { return m_totalLine; }
    MoneyText* totalAmount() const { return m_total; }
    QPushButton* monthChip(int months) const;

Q_SIGNALS:
    void changed();
    // Enter in the last row when the schedule needs no further row: the
    // keyboard goes on below the schedule. Enter never saves from a row.
    void enterPastLastRow();

private:
    struct Row {
        QDate dueDate;
        QWidget* line = nullptr;
        DateTile* tile = nullptr;
        MoneyField* amount = nullptr;
        QLabel* mark = nullptr;
        QWidget* remove = nullptr;
    };
    void appendRow(const QDate& due, qint64 amount);
    // Enter in a row's amount: the next row, a new one while the rows fall
    // short of the debt's amount, or on past the schedule.
    void enterFromRow(QWidget* line);
    void clearRows();
    void retranslate();

    FormValues m_form;
    QList<Row> m_rows;
    qint64 m_paid = 0;
    QLabel* m_title;
    QLabel* m_count;
    QList<QPushButton*> m_chips;
    QVBoxLayout* m_lines;
    QWidget* m_totalLine;
    QLabel* m_totalLabel;
    MoneyText* m_total;
    QWidget* m_banner;
    QLabel* m_bannerText;
    QPushButton* m_add;
};

}  // namespace borvik
