#pragma once

#include "domain/repositories/payment_repository.h"

#include <QFuture>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace borvik {

class ProviderContainer;

// One payment: amount, date, method, note and the debts it was spread over;
// the owner may delete it (the customer's payments are spread again). It
// reads the payment once, when it opens.
class PaymentDetailSheet : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container, const QString& paymentId);

    PaymentDetailSheet(ProviderContainer& container, QString paymentId, QWidget* parent = nullptr);

    bool loaded() const { return m_loaded; }
    QAbstractButton* deleteButton() const { return m_delete; }
    void deletePayment();

private:
    void showPayment(const PaymentWithAllocations& entry);

    ProviderContainer& m_container;
    QString m_id;
    QVBoxLayout* m_column;
    QWidget* m_spinner;
    QAbstractButton* m_delete = nullptr;
    bool m_loaded = false;
};

}  // namespace borvik
