#pragma once

#include "data/local/app_database.h"
#include "data/sync/sync_queue_dao.h"
#include "features/sync/sync_refusals.h"

#include <QAbstractListModel>
#include <QFuture>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QListView;

namespace borvik {

class AppButton;

/**
 * The refused outbox entries a list shows: a bounded page of them (most
 * attempts first) with the owner's words for each. A page equal to the one
 * shown changes nothing, so a count change that leaves the failures as they
 * were costs the view no work.
 */
class SyncFailuresModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        SyncQueueRow entry;
        RefusalText text;
    };

    using QAbstractListModel::QAbstractListModel;

    // True when the rows changed.
    bool setRows(std::vector<SyncQueueRow> entries);
    // The owner's words again, in the language now active.
    void retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    const Row& row(int index) const { return m_rows[size_t(index)]; }

private:
    std::vector<Row> m_rows;
};

// One refused entry: a warning icon, the record, what is wrong, what to do,
// and the attempts ("3×"). Every row is one height, so a long page lays out
// without measuring each.
class SyncFailureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 76;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

/**
 * "Errors" with "Retry", then the refused entries as a list view over
 * SyncFailuresModel, and "N more entries not shown" beyond the page. Hidden
 * while nothing is refused; a row opens its record. reload() asks `load` for a page; asked again
 * while a page is on its way, it loads once more after that one, never
 * twice at once.
 */
class SyncFailuresPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;
    static constexpr int kVisibleRows = 4;

    // `open` runs for a row clicked or entered, when given.
    SyncFailuresPanel(std::function<QFuture<FailurePage>()> load, std::function<void()> retry,
                      QWidget* parent = nullptr, std::function<void(const SyncQueueRow&)> open = {});

    void reload();
    // Shows a page loaded elsewhere: the UI thread's whole part of a reload.
    void showPage(FailurePage page);
    void retranslate();

    const SyncFailuresModel& model() const { return *m_model; }
    QListView* view() const { return m_view; }
    QString moreText() const;

private:
    std::function<QFuture<FailurePage>()> m_load;
    SyncFailuresModel* m_model;
    QListView* m_view;
    QLabel* m_title;
    QLabel* m_more;
    AppButton* m_retry;
    qint64 m_total = 0;
    bool m_loading = false;
    bool m_again = false;
};

}  // namespace borvik
