#pragma once

#include "domain/entities/debt.h"

#include <QWidget>

class QLabel;
class QListView;

namespace borvik {

class AppBar;
class AsyncArea;
class ChoiceChips;
class DebtsModel;
class IconButton;
class NearEndTrigger;
class ProviderContainer;

// The shop's ledger entries, newest first, filtered by status, with their
// count and remaining total, and a button that records a new entry.
class DebtsScreen : public QWidget {
    Q_OBJECT
public:
    explicit DebtsScreen(ProviderContainer& container, QWidget* parent = nullptr);

    ChoiceChips* filterChips() const { return m_filters; }
    QListView* list() const { return m_list; }
    DebtsModel* model() const { return m_model; }
    AsyncArea* results() const { return m_results; }
    QWidget* totalBar() const { return m_totalBar; }
    QLabel* countLabel() const { return m_count; }
    QLabel* totalLabel() const { return m_total; }
    // The owner's switch between the entries given and the money taken;
    // none until a feature binds the borrowings.
    ChoiceChips* sidePicker() const { return m_sides; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderNames();
    void retranslate();
    void follow();
    // The side the owner chose; `given` for a seller.
    bool showsTaken() const;
    void applySide();

    ProviderContainer& m_container;
    AppBar* m_bar;
    ChoiceChips* m_filters;
    QWidget* m_filterBox;
    ChoiceChips* m_sides = nullptr;
    QWidget* m_borrowings = nullptr;
    QWidget* m_totalBar;
    QLabel* m_count;
    QLabel* m_total;
    DebtsModel* m_model;
    QListView* m_list;
    NearEndTrigger* m_nearEnd;
    AsyncArea* m_results;
    IconButton* m_fab;
    QObject* m_listListener = nullptr;
};

}  // namespace borvik
