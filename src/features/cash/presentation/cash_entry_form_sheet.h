#pragma once

#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "shared/widgets/form_sheet.h"

#include <QDateTime>
#include <QFuture>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QHBoxLayout;

namespace borvik {

class AppTextField;
class ChoiceChips;
class DateTile;
class MoneyField;
class ProviderContainer;

// What the entry form opens with: an entry to edit (its own direction is
// the form's), or an order a new entry belongs to from the start.
struct CashEntryFormOptions {
    std::optional<CashEntry> entry = std::nullopt;
    std::optional<QString> orderId = std::nullopt;
};

/**
 * Records one income or expense, or edits one. Built for quick entry: the
 * amount has the focus, the last wallet of the direction, the last dollar
 * rate and the recent notes are offered, and the date, whom and order sit
 * in a section that starts closed. Closes with the saved entry.
 *
 * @code
 *   CashEntryFormSheet::show(this, container, CashDirection::expense);
 *   CashEntryFormSheet::show(this, container, entry.direction, {.entry = entry});
 * @endcode
 */
class CashEntryFormSheet : public FormSheet {
    Q_OBJECT
public:
    using Options = CashEntryFormOptions;

    static QFuture<std::optional<CashEntry>> show(QWidget* anchor, ProviderContainer& container,
                                                  CashDirection direction, const Options& options = {});

    CashEntryFormSheet(ProviderContainer& container, CashDirection direction, const Options& options,
                       QWidget* parent = nullptr);

    bool isEdit() const { return m_editing.has_value(); }
    // The wallet the entry goes to: the chosen one while it is listed, else
    // the first wallet, else none.
    std::optional<CashAccount> walletInUse() const;
    const std::optional<QString>& chosenCategory() const { return m_categoryId; }
    const std::optional<QString>& chosenOrder() const { return m_orderId; }
    const QDateTime& occurredAt() const { return m_occurredAt; }
    bool detailsOpen() const { return m_detailsOpen; }
    bool hintsLoaded() const { return m_hintsLoaded; }

    MoneyField* amountField() const { return m_amount; }
    MoneyField* rateField() const { return m_rate; }
    AppTextField* noteField() const { return m_note; }
    AppTextField* counterpartyField() const { return m_counterparty; }
    ChoiceChips* walletChips() const { return m_wallets; }
    ChoiceChips* categoryChips() const { return m_categories; }
    ChoiceChips* orderChips() const { return m_orders; }
    QWidget* orderPicker() const { return m_orderBox; }
    QList<QPushButton*> hintChips() const { return m_hintChips; }
    QLabel* otherWarning() const { return m_otherWarning; }
    QLabel* noWalletsLabel() const { return m_noWallets; }
    // "= N so'm": what the amount is at the rate, in a foreign wallet.
    QLabel* convertedLabel() const { return m_converted; }
    QPushButton* detailsHeader() const { return m_detailsHeader; }
    DateTile* whenTile() const { return m_whenTile; }
    AppButton* saveButton() const { return m_save; }

    void chooseWallet(const QString& id);
    void chooseCategory(const QString& id);
    void chooseOrder(const std::optional<QString>& id);
    void setOccurredAt(const QDateTime& local);
    void toggleDetails();
    void save();

private:
    void loadHints();
    void loadOwnWallet();
    void loadOrderCurrency();
    void refresh();
    void renderHints();
    void pickWhen();

    ProviderContainer& m_container;
    CashDirection m_direction;
    std::optional<CashEntry> m_editing;
    QDateTime m_occurredAt;
    std::optional<QString> m_orderId;
    std::optional<QString> m_accountId;
    std::optional<QString> m_categoryId;
    // The edited entry's own wallet once read, archived or not: it is
    // offered beside the live ones, so the entry keeps it.
    std::optional<CashAccount> m_ownWallet;
    QList<RecentNote> m_hints;
    bool m_hintsLoaded = false;
    bool m_detailsOpen = false;
    bool m_ratePrefill = true;
    // The rate the form offered, while the owner has not typed another: a
    // newer last rate (the entry saved just before the form opened, read a
    // moment late) takes its place.
    std::optional<qint64> m_offeredRate;
    // The currency of the order the entry belongs to: until the owner picks
    // a wallet, the entry goes to a wallet of that currency, never to the
    // last one used (a dollar wallet would book so'm as dollars).
    std::optional<Currency> m_orderCurrency;
    bool m_walletPicked = false;

    MoneyField* m_amount;
    AppTextField* m_note;
    QScrollArea* m_hintRow;
    QHBoxLayout* m_hintLayout;
    QList<QPushButton*> m_hintChips;
    QWidget* m_categoryBox;
    ChoiceChips* m_categories;
    QLabel* m_otherWarning;
    QLabel* m_noWallets;
    QWidget* m_walletBox;
    ChoiceChips* m_wallets;
    MoneyField* m_rate;
    QLabel* m_converted;
    QPushButton* m_detailsHeader;
    QLabel* m_detailsIcon;
    QLabel* m_detailsWhen;
    QWidget* m_details;
    DateTile* m_whenTile;
    AppTextField* m_counterparty;
    QWidget* m_orderBox;
    ChoiceChips* m_orders;
    AppButton* m_save;
    // The lists as last shown, so that chips map back to ids.
    QList<CashAccount> m_walletList;
    QList<CashCategory> m_categoryList;
    QList<CashOrder> m_orderList;
    QStringList m_walletNames;
};

}  // namespace borvik
