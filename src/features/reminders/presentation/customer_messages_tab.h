#pragma once

#include "core/state/provider.h"
#include "domain/entities/reminder.h"

#include <QAbstractListModel>
#include <QWidget>

class QListView;

namespace borvik {

class AppButton;
class AsyncArea;

// A customer's sent messages, newest first.
class MessageLogModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setEntries(const QList<MessageLogEntry>& entries);
    const MessageLogEntry& entry(int row) const { return m_entries[row]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<MessageLogEntry> m_entries;
};

// The customer page's "Messages" tab: "Message" opens the message sheet
// without a debt (the amount is what the customer owes in all); below, the
// messages sent so far.
class CustomerMessagesTab : public QWidget {
    Q_OBJECT
public:
    CustomerMessagesTab(ProviderContainer& container, const QString& customerId, QWidget* parent = nullptr);
    AppButton* messageButton() const { return m_message; }
    MessageLogModel* model() const { return m_model; }
    void openMessage();

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    ProviderContainer& m_container;
    QString m_customerId;
    AppButton* m_message;
    MessageLogModel* m_model;
    QListView* m_list;
    AsyncArea* m_area;
};

}  // namespace borvik
