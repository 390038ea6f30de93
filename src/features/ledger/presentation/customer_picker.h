#pragma once

#include "domain/entities/customer.h"
#include "domain/repositories/watch_fwd.h"

#include <QFuture>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

class QListView;
class QStackedWidget;

namespace borvik {

class AppTextField;
class CustomersModel;
class ProviderContainer;

/**
 * The dialog in which the debt and payment forms choose a customer by name or
 * phone, or create one on the spot. Arrow Down goes from the search field to
 * the list; Enter picks the current row.
 *
 * @code
 *   thenOn(CustomerPicker::show(this, container), this, [this](std::optional<Customer> picked) { ... });
 * @endcode
 */
class CustomerPicker : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<Customer>> show(QWidget* anchor, ProviderContainer& container);

    explicit CustomerPicker(ProviderContainer& container, QWidget* parent = nullptr);
    ~CustomerPicker() override;

    AppTextField* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    CustomersModel* model() const { return m_model; }
    void pick(int row);
    void createCustomer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runQuery(const QString& text);

    ProviderContainer& m_container;
    AppTextField* m_search;
    QStackedWidget* m_results;
    QListView* m_list;
    CustomersModel* m_model;
    QTimer m_debounce;
    // The search text the listed rows answer, and the one the running query
    // asks; Enter typed before they meet picks from the answer, not the list.
    QString m_shownFor;
    QString m_queried;
    bool m_pickOnArrival = false;
    std::unique_ptr<QObject> m_watch;
};

}  // namespace borvik
