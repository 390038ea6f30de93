#pragma once

#include "domain/entities/customer.h"

#include <QWidget>

#include <optional>

class QLabel;
class QListView;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace borvik {

class AppButton;
class AsyncArea;
class CustomerAvatar;
class DayRowsModel;
class DebtsModel;
class MoneyText;
class NearEndTrigger;
class ProviderContainer;

/**
 * One customer's page: who the customer is, the balance, given and returned,
 * the buttons for a new loan and a new payment, the customer's menu (edit,
 * archive) and the history, debts and payments tabs. It has no frame of its
 * own: the customers screen shows it in its pane or pushes it in a page.
 */
class CustomerDetailView : public QWidget {
    Q_OBJECT
public:
    CustomerDetailView(ProviderContainer& container, QString customerId, QWidget* parent = nullptr);

    const QString& customerId() const { return m_id; }
    std::optional<Customer> shownCustomer() const { return m_customer; }
    QLabel* balanceLabel() const { return m_balanceLabel; }
    MoneyText* balanceAmount() const { return m_balance; }
    QWidget* figures() const { return m_figures; }
    MoneyText* givenAmount() const { return m_given; }
    MoneyText* returnedAmount() const { return m_returned; }
    QTabWidget* tabs() const { return m_tabs; }
    QListView* historyList() const { return m_historyList; }
    QListView* debtsList() const { return m_debtsList; }
    QListView* paymentsList() const { return m_paymentsList; }
    QToolButton* menuButton() const { return m_menu; }
    QToolButton* phoneButton() const { return m_phone; }
    AppButton* giveLoanButton() const { return m_giveLoan; }
    AppButton* newPaymentButton() const { return m_newPayment; }
    // The customer's edits that the sync did not keep; hidden while there are none.
    QWidget* lostEditsArea() const { return m_lostEdits; }
    // The page state: 0 loading, 1 failed, 2 not found, 3 the customer.
    int pageState() const;

    void editCustomer();
    void toggleArchive();
    void giveLoan();
    void newPayment();

private:
    void reloadCustomer();
    void renderCustomer();
    void renderDetail();
    void renderDebts();
    void renderPayments();
    void renderLostEdits();
    void retranslate();
    QWidget* buildHeader();

    ProviderContainer& m_container;
    QString m_id;
    std::optional<Customer> m_customer;
    QStackedWidget* m_pages;
    QWidget* m_failed;
    QWidget* m_notFound;
    CustomerAvatar* m_avatar;
    QLabel* m_name;
    QToolButton* m_phone;
    QLabel* m_address;
    QWidget* m_lostEdits;
    QToolButton* m_menu;
    QLabel* m_balanceLabel;
    MoneyText* m_balance;
    QWidget* m_figures;
    QLabel* m_givenLabel;
    QLabel* m_returnedLabel;
    MoneyText* m_given;
    MoneyText* m_returned;
    AppButton* m_giveLoan;
    AppButton* m_newPayment;
    QTabWidget* m_tabs;
    DayRowsModel* m_historyModel;
    QListView* m_historyList;
    AsyncArea* m_historyArea;
    DebtsModel* m_debtsModel;
    QListView* m_debtsList;
    AsyncArea* m_debtsArea;
    NearEndTrigger* m_debtsNearEnd;
    DayRowsModel* m_paymentsModel;
    QListView* m_paymentsList;
    AsyncArea* m_paymentsArea;
    NearEndTrigger* m_paymentsNearEnd;
};

// Pushes a page with the customer's name in its app bar and the customer's
// view as its body (narrow layouts, the dashboard's top debtors).
void openCustomerPage(QWidget* anchor, ProviderContainer& container, const QString& customerId,
                      const QString& fullName);

}  // namespace borvik
