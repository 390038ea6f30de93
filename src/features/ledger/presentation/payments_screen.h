#pragma once

#include <QWidget>

class QListView;

namespace borvik {

class AppBar;
class AsyncArea;
class DayRowsModel;
class IconButton;
class NearEndTrigger;
class ProviderContainer;

// Every live payment of the shop, newest day first, under a header per day
// with that day's total; a row opens the payment's detail.
class PaymentsScreen : public QWidget {
    Q_OBJECT
public:
    explicit PaymentsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    DayRowsModel* model() const { return m_model; }
    AsyncArea* results() const { return m_results; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    ProviderContainer& m_container;
    AppBar* m_bar;
    DayRowsModel* m_model;
    QListView* m_list;
    NearEndTrigger* m_nearEnd;
    AsyncArea* m_results;
    IconButton* m_fab;
};

}  // namespace borvik
