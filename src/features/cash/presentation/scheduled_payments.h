#pragma once

#include "domain/entities/scheduled_payment.h"
#include "shared/widgets/form_sheet.h"

#include <QDate>
#include <QFuture>
#include <QTime>
#include <QWidget>

#include <optional>

class QCheckBox;
class QListView;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace borvik {

class AppTextField;
class AsyncArea;
class ChoiceChips;
class DateTile;
class MoneyField;
class ProviderContainer;
class ScheduledPaymentsModel;

/**
 * One bill: its status by the days until it is due, its title, amount and
 * category. An unpaid bill opens its form on a click, is paid from a wallet
 * with its "Paid" button and deleted from its menu; a paid one only shows.
 * Dense in the cash screen's block.
 */
class ScheduledPaymentTile : public QWidget {
    Q_OBJECT
public:
    ScheduledPaymentTile(ProviderContainer& container, const ScheduledPaymentView& view, bool dense,
                         QWidget* parent = nullptr);

    const ScheduledPayment& payment() const { return m_view.payment; }
    QString statusText() const;
    QToolButton* paidButton() const { return m_paid; }
    // Opens the wallet choice, then pays from the wallet chosen.
    void pay();
    // Asks, then deletes the bill.
    void remove();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ProviderContainer& m_container;
    ScheduledPaymentView m_view;
    QLabel* m_subtitle;
    QToolButton* m_paid = nullptr;
};

/**
 * Pays a bill from a wallet of the other currency: asks how many so'm one
 * dollar is (the latest rate offered), shows what the wallet pays at it,
 * and pays on Save. Closes with the expense entry.
 */
class BillRateSheet : public FormSheet {
    Q_OBJECT
public:
    BillRateSheet(ProviderContainer& container, const ScheduledPayment& bill, const CashAccount& wallet,
                  const std::optional<qint64>& lastRate, QWidget* parent = nullptr);

    MoneyField* rateField() const { return m_rate; }
    QLabel* paysLine() const { return m_pays; }
    void save();

private:
    void refresh();
    // The latest rate, into a field the owner has not typed in yet: the
    // first sheet after a start opens before the rate is read.
    void offerLastRate(Currency currency);

    ProviderContainer& m_container;
    ScheduledPayment m_bill;
    CashAccount m_wallet;
    MoneyField* m_rate;
    QLabel* m_pays;
};

// Pays a bill: asks which wallet paid it (nothing without wallets loaded),
// then, for a wallet of the other currency, the rate; reports "Saved".
void payBill(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill);
// A paid bill: asks, then deletes the expense that paid it and makes the
// bill unpaid again.
void undoBillPayment(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill);
// Lists the expenses that paid a bill marked to be checked (paid more than
// once, or deleted elsewhere while paid here), each with the due day of its
// bill; the one chosen is deleted, after asking.
void checkBillPayments(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill,
                       bool deletedBill = false);
// Asks, then deletes the bill.
void removeBill(QWidget* anchor, ProviderContainer& container, const ScheduledPayment& bill);

// The bills: every bill, unpaid first, with the add button.
class ScheduledPaymentsScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page; nothing without a navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container);

    explicit ScheduledPaymentsScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ScheduledPaymentsModel* model() const { return m_model; }
    QListView* list() const { return m_list; }
    AsyncArea* results() const { return m_results; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    // A paid bill the list marks to be checked.
    bool needsCheck(const QString& billId) const;
    bool deletedAndPaid(const QString& billId) const;

    ProviderContainer& m_container;
    AsyncArea* m_results;
    ScheduledPaymentsModel* m_model;
    QListView* m_list;
    QWidget* m_fab;
};

/**
 * Creates a bill or edits one: name (or one of the presets, which also
 * turns the monthly repeat on), amount, due day and time, category, repeat,
 * and the days and hours before it to remind. Closes with the saved bill.
 */
class ScheduledPaymentFormSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<ScheduledPayment>> show(QWidget* anchor, ProviderContainer& container,
                                                         const std::optional<ScheduledPayment>& payment = {});

    ScheduledPaymentFormSheet(ProviderContainer& container, const std::optional<ScheduledPayment>& payment,
                              QWidget* parent = nullptr);

    AppTextField* nameField() const { return m_name; }
    MoneyField* amountField() const { return m_amount; }
    QList<QPushButton*> presetChips() const { return m_presets; }
    QList<QPushButton*> dayChips() const { return m_dayChips; }
    QList<QPushButton*> hourChips() const { return m_hourChips; }
    QCheckBox* repeatSwitch() const { return m_repeat; }
    ChoiceChips* categoryChips() const { return m_categories; }
    DateTile* dueTile() const { return m_dueTile; }
    DateTile* timeTile() const { return m_timeTile; }
    QLabel* reminderNote() const { return m_reminderNote; }
    const QList<int>& remindDays() const { return m_days; }
    const QList<int>& remindHours() const { return m_hours; }
    const std::optional<QTime>& dueTime() const { return m_time; }
    void setDueDate(const QDate& day);
    void setDueTime(const std::optional<QTime>& time);
    void save();

private:
    void refresh();
    void toggle(QList<int>& list, int value);

    ProviderContainer& m_container;
    std::optional<ScheduledPayment> m_editing;
    QDate m_due;
    std::optional<QTime> m_time;
    std::optional<QString> m_categoryId;
    QList<int> m_days;
    QList<int> m_hours;
    QList<CashCategory> m_categoryList;

    AppTextField* m_name;
    QList<QPushButton*> m_presets;
    MoneyField* m_amount;
    DateTile* m_dueTile;
    DateTile* m_timeTile;
    QWidget* m_categoryBox;
    ChoiceChips* m_categories;
    QCheckBox* m_repeat;
    QList<QPushButton*> m_dayChips;
    QList<QPushButton*> m_hourChips;
    QLabel* m_reminderNote;
};

}  // namespace borvik
