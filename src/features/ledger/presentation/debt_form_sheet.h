#pragma once

#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "features/ledger/debt_form_rules.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/form_sheet.h"

#include <QDate>
#include <QFuture>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace borvik {

class AppButton;
class AppTextField;
class ChoiceChips;
class CustomerAvatar;
class DateTile;
class MoneyField;
class MoneyText;
class ProviderContainer;
class ScheduleEditor;

// What the DebtFormSheet opens with.
struct DebtFormOptions {
    std::optional<QString> customerId = std::nullopt;
    std::optional<Debt> debt = std::nullopt;
    std::optional<qint64> initialAmount = std::nullopt;
    std::optional<QDate> initialDueDate = std::nullopt;
    std::optional<DebtKind> initialKind = std::nullopt;
};

/**
 * Records what a customer owes, or changes an entry. A new entry is a loan
 * (cash) or a credit (goods, optionally with goods lines whose total fills the
 * amount); every entry has a customer, an amount, a description, a debt date,
 * a due date and an optional instalment schedule. Editing keeps the kind, the
 * customer, the goods lines and the debt date as they are: the date stays
 * shown but cannot be changed, since the stored allocations depend on it.
 *
 * @code
 *   DebtFormSheet::show(this, container, {.customerId = id});
 *   DebtFormSheet::show(this, container, {.debt = stored});   // edit
 * @endcode
 */
class DebtFormSheet : public FormSheet {
    Q_OBJECT
public:
    using Options = DebtFormOptions;

    static QFuture<std::optional<Debt>> show(QWidget* anchor, ProviderContainer& container,
                                             const Options& options = {});

    DebtFormSheet(ProviderContainer& container, const Options& options, QWidget* parent = nullptr);

    DebtKind kind() const { return m_kind; }
    void setKind(DebtKind kind);
    std::optional<Customer> customer() const { return m_customer; }
    void setCustomer(const Customer& customer);
    QDate debtDate() const { return m_debtDate; }
    std::optional<QDate> dueDate() const { return m_dueDate; }
    // Quick due dates: the debt date plus days; none clears it.
    void setQuickDue(std::optional<int> days);
    void setDebtDate(const QDate& date);
    void setDueDate(std::optional<QDate> date);

    MoneyField* amountField() const { return m_amount; }
    AppTextField* descriptionField() const { return m_description; }
    DateTile* debtDateTile() const { return m_dateTile; }
    DateTile* dueDateTile() const { return m_dueTile; }
    ScheduleEditor* schedule() const { return m_schedule; }
    ChoiceChips* kindPicker() const { return m_kindPicker; }
    QPushButton* customerTile() const { return m_customerTile; }
    AppButton* saveButton() const { return m_save; }
    QWidget* itemsSection() const { return m_items; }

    // Goods lines.
    int itemCount() const { return int(m_itemRows.size()); }
    void addItem();
    // Removes a line at once; askRemoveItem first asks when the line holds
    // anything typed.
    void removeItem(int index);
    void askRemoveItem(int index);
    // name, quantity, unit, price of a line.
    QList<AppTextField*> itemFields(int index) const;
    QList<ItemLineInput> itemInputs() const;

    bool amountLocked() const;
    void save();

private:
    void refresh();
    void onItemsChanged();
    void orderItemTabs();
    // Enter in a line's price: the next line, a new one after a filled last
    // line, or Save after an empty one.
    void enterFromPrice(QWidget* line);
    // Enter in the schedule's last row when no row is wanted after it.
    void enterPastSchedule();
    bool itemHasInput(int index) const;
    void loadCustomer(const QString& id);
    void pickCustomer();
    void pickDebtDate();
    void pickDueDate();
    void retranslate();
    QFuture<Debt> write();

    ProviderContainer& m_container;
    std::optional<Debt> m_debt;
    std::optional<Customer> m_customer;
    DebtKind m_kind = DebtKind::qarz;
    QDate m_debtDate;
    std::optional<QDate> m_dueDate;

    SheetHandle* m_handle;
    ChoiceChips* m_kindPicker = nullptr;
    QLabel* m_kindCaption = nullptr;
    QPushButton* m_customerTile;
    QStackedWidget* m_avatarStack;
    CustomerAvatar* m_avatar;
    QLabel* m_customerName;
    QLabel* m_customerLabel;
    MoneyField* m_amount;
    AppTextField* m_description;
    DateTile* m_dateTile;
    DateTile* m_dueTile;
    QList<QPushButton*> m_quickChips;
    ScheduleEditor* m_schedule;
    QWidget* m_items = nullptr;
    QLabel* m_itemsTitle = nullptr;
    MoneyText* m_itemsTotal = nullptr;
    QVBoxLayout* m_itemLines = nullptr;
    QPushButton* m_addItem = nullptr;
    struct ItemRow {
        QWidget* block;
        AppTextField* name;
        AppTextField* quantity;
        AppTextField* unit;
        AppTextField* price;
        QWidget* remove;
    };
    QList<ItemRow> m_itemRows;
    AppButton* m_save;
};

}  // namespace borvik
