#pragma once

#include "domain/entities/customer.h"
#include "domain/entities/payment.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/form_sheet.h"

#include <QDate>
#include <QFuture>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace borvik {

class AppButton;
class AppTextField;
class ChoiceChips;
class CustomerAvatar;
class DateTile;
class MoneyField;
class ProviderContainer;

// What the PaymentFormSheet opens with.
struct PaymentFormOptions {
    std::optional<QString> customerId = std::nullopt;
    std::optional<qint64> initialAmount = std::nullopt;
};

/**
 * Records money received from a customer. On success the sheet closes with
 * the payment's result and the result sheet shows where the money went.
 *
 * @code
 *   PaymentFormSheet::show(this, container, {.customerId = id});
 * @endcode
 */
class PaymentFormSheet : public FormSheet {
    Q_OBJECT
public:
    using Options = PaymentFormOptions;

    static QFuture<std::optional<PaymentResult>> show(QWidget* anchor, ProviderContainer& container,
                                                      const Options& options = {});

    PaymentFormSheet(ProviderContainer& container, const Options& options, QWidget* parent = nullptr);

    std::optional<Customer> customer() const { return m_customer; }
    qint64 balance() const { return m_balance; }
    PaymentMethod method() const { return m_method; }
    QDate paymentDate() const { return m_date; }
    void setPaymentDate(const QDate& date);

    MoneyField* amountField() const { return m_amount; }
    AppTextField* noteField() const { return m_note; }
    ChoiceChips* methodChips() const { return m_methods; }
    QPushButton* customerTile() const { return m_customerTile; }
    QWidget* balanceRow() const { return m_balanceRow; }
    QPushButton* payAllButton() const { return m_payAll; }
    DateTile* dateTile() const { return m_dateTile; }
    AppButton* saveButton() const { return m_save; }

    void payAll();
    void save();

private:
    void loadCustomer(const QString& id);
    void refresh();
    void retranslate();

    ProviderContainer& m_container;
    std::optional<Customer> m_customer;
    qint64 m_balance = 0;
    PaymentMethod m_method = PaymentMethod::cash;
    QDate m_date;

    SheetHandle* m_handle;
    QPushButton* m_customerTile;
    QStackedWidget* m_avatarStack;
    CustomerAvatar* m_avatar;
    QLabel* m_customerName;
    QWidget* m_balanceRow;
    QLabel* m_balanceText;
    QPushButton* m_payAll;
    MoneyField* m_amount;
    QLabel* m_methodLabel;
    ChoiceChips* m_methods;
    DateTile* m_dateTile;
    AppTextField* m_note;
    AppButton* m_save;
};

/**
 * What happened to a payment: the debts it went to with what each still owes
 * or that it closed, the part that went to advance, and the customer's debt
 * after it ("Debt left" shows the advance in the advance colour when the
 * payment left one).
 */
class PaymentResultSheet : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container,
                                             const PaymentResult& result);
    PaymentResultSheet(ProviderContainer& container, const PaymentResult& result, QWidget* parent = nullptr);

    QLabel* debtLeftLabel() const { return m_debtLeft; }
    // Filled once the debts are read.
    QWidget* allocations() const { return m_allocations; }
    QLabel* closedCountLabel() const { return m_closedCount; }
    QLabel* advanceLabel() const { return m_advance; }
    bool allocationsLoaded() const { return m_loaded; }

private:
    void showAllocations(const QList<std::optional<Debt>>& debts);

    PaymentResult m_result;
    QWidget* m_allocations;
    QLabel* m_closedCount = nullptr;
    QLabel* m_advance = nullptr;
    QLabel* m_debtLeft;
    bool m_loaded = false;
};

// The "Debt left" line: the customer's debt after a payment, or the advance
// when the balance went below zero.
struct DebtLeftLine {
    qint64 amount = 0;  // never negative
    enum class Tone { debt, advance, settled } tone = Tone::settled;
};
DebtLeftLine debtLeftLine(qint64 balanceAfter);

}  // namespace borvik
