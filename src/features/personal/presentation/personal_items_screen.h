#pragma once

#include <QImage>
#include <QSet>

#include "domain/entities/personal.h"
#include "features/personal/personal_rules.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>

class QLabel;
class QListView;

namespace borvik {

class AsyncArea;
class ChoiceChips;
class IconButton;
class MoneyText;
class ProviderContainer;

// The rows of one status tab.
class PersonalItemsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The tab's items; their lines are made as rows are drawn, as of `now`.
    void setItems(QList<PersonalItem> items, const QDateTime& now, L10nKind l10n, const QString& localeTag);
    const PersonalItem& item(int index) const { return m_items[index]; }
    QString line(int index) const;
    // A special day's stored photo (a null image for none), kept by item id
    // across refreshes of the rows.
    void setPhoto(const QString& itemId, const QImage& photo);
    QImage photo(int index) const { return m_photos.value(m_items[index].id); }

private:
    QList<PersonalItem> m_items;
    QHash<QString, QImage> m_photos;
    QDateTime m_now;
    L10nKind m_l10n = L10nKind::uz;
    QString m_locale;
    mutable QHash<int, QString> m_lines;
};

// One item: the status mark (a check box for a plan), the title (struck
// through for a done plan) and its line.
class PersonalItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where a plan's check box is, in the row's rectangle.
    static QRect markRect(const QRect& row);
};

// The owner's items of one kind, a tab per status, with the add button;
// books also show what this year's books cost and how many were read.
class PersonalItemsScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page; nothing without a navigator around `anchor`.
    static void open(QWidget* anchor, ProviderContainer& container, PersonalKind kind);

    PersonalItemsScreen(ProviderContainer& container, PersonalKind kind, QWidget* parent = nullptr);

    ChoiceChips* tabs() const { return m_tabs; }
    QListView* list() const { return m_list; }
    PersonalItemsModel* model() const { return m_model; }
    AsyncArea* results() const { return m_results; }
    QWidget* bookPanel() const { return m_bookPanel; }
    // Opens the row's form, or for a plan's check box flips it.
    void activateRow(int row, bool onMark);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    // Follows the stored photos of the special days shown.
    void followPhotos();

    ProviderContainer& m_container;
    QSet<QString> m_photosFollowed;
    PersonalKind m_kind;
    QStringList m_statuses;
    int m_tab = 0;
    ChoiceChips* m_tabs;
    QWidget* m_bookPanel = nullptr;
    MoneyText* m_spent = nullptr;
    QLabel* m_readCount = nullptr;
    QLabel* m_spentLabel = nullptr;
    QLabel* m_readLabel = nullptr;
    PersonalItemsModel* m_model;
    QListView* m_list;
    AsyncArea* m_results;
    IconButton* m_fab;
};

}  // namespace borvik
