#pragma once

#include "domain/entities/cash_order.h"
#include "shared/widgets/form_sheet.h"

#include <QDate>
#include <QFuture>

#include <optional>

namespace borvik {

class AppTextField;
class ChoiceChips;
class DateTile;
class MoneyField;
class ProviderContainer;

/**
 * Creates an order or edits one: its name, whom it is for, the agreed amount
 * in so'm or dollars, the start day and an optional due day, and a note.
 * Closes with the saved order; the status and the customer link stay as
 * they were.
 */
class CashOrderFormSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<CashOrder>> show(QWidget* anchor, ProviderContainer& container,
                                                  const std::optional<CashOrder>& order = {});

    CashOrderFormSheet(ProviderContainer& container, const std::optional<CashOrder>& order, QWidget* parent = nullptr);

    AppTextField* titleField() const { return m_title; }
    AppTextField* counterpartyField() const { return m_counterparty; }
    MoneyField* agreedField() const { return m_agreed; }
    AppTextField* noteField() const { return m_note; }
    ChoiceChips* currencyChips() const { return m_currencies; }
    DateTile* startTile() const { return m_startTile; }
    DateTile* dueTile() const { return m_dueTile; }
    Currency currency() const { return m_currency; }
    const QDate& startedAt() const { return m_startedAt; }
    const std::optional<QDate>& dueDate() const { return m_dueDate; }
    void setStartedAt(const QDate& day);
    void setDueDate(const std::optional<QDate>& day);
    void save();

private:
    void refresh();

    ProviderContainer& m_container;
    std::optional<CashOrder> m_editing;
    Currency m_currency = Currency::uzs;
    QDate m_startedAt;
    std::optional<QDate> m_dueDate;

    AppTextField* m_title;
    AppTextField* m_counterparty;
    MoneyField* m_agreed;
    ChoiceChips* m_currencies;
    DateTile* m_startTile;
    DateTile* m_dueTile;
    AppTextField* m_note;
};

}  // namespace borvik
