#pragma once

#include "domain/entities/cash_entities.h"
#include "shared/widgets/form_sheet.h"

#include <QFuture>

#include <optional>

class QLabel;

namespace borvik {

class MoneyField;
class ProviderContainer;

/**
 * Brings one wallet's recorded balance into line with the money really
 * there: the owner types the real amount and the difference is written as
 * one balance adjustment, which moves the balance but no month's figure.
 * Opened from a count of a foreign wallet, it shows that count's rate, and
 * a rate typed with nothing new counted puts that count's rate right.
 * Completes when the sheet closes.
 *
 * @code
 *   AdjustBalanceSheet::show(this, container, summary.accounts[0]);
 * @endcode
 */
class AdjustBalanceSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<void> show(QWidget* anchor, ProviderContainer& container, const AccountBalance& balance,
                              const std::optional<CashEntry>& count = std::nullopt);

    AdjustBalanceSheet(ProviderContainer& container, const AccountBalance& balance,
                       const std::optional<CashEntry>& count = std::nullopt, QWidget* parent = nullptr);

    MoneyField* actualField() const { return m_actual; }
    MoneyField* rateField() const { return m_rate; }
    AppButton* saveButton() const { return m_save; }
    QLabel* currentLabel() const { return m_current; }
    QLabel* negativeWarning() const { return m_negative; }
    void save();

private:
    void showCurrent();

    ProviderContainer& m_container;
    AccountBalance m_balance;
    // The count whose row opened the sheet.
    std::optional<CashEntry> m_count;
    MoneyField* m_actual;
    MoneyField* m_rate = nullptr;
    AppButton* m_save;
    QLabel* m_current;
    QLabel* m_negative;
};

}  // namespace borvik
