#pragma once

#include "domain/entities/audit_entry.h"

#include <QFuture>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace borvik {

class EmptyState;
class FrameTile;
class ProviderContainer;

/**
 * The owner's activity log: filter chips by kind and period, then the
 * entries newest first, grouped by local day. An entry with changed values
 * opens the before/after sheet.
 */
class AuditScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuditScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // Chips in order: All, Customer, Credit, Payment, Cash book, 7 days, 30 days, All time.
    QList<QPushButton*> chips() const { return m_chips; }
    // The rows shown now, in order, and the day headers.
    QList<FrameTile*> rows() const { return m_rows; }
    QStringList dayHeaders() const;
    // "loading", "error", "empty" or "list".
    QString shownState() const;

private:
    void render();
    void retranslate();
    void openDiff(const AuditEntry& entry);

    ProviderContainer& m_container;
    QLabel* m_title;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_stack;
    EmptyState* m_error;
    EmptyState* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QList<FrameTile*> m_rows;
    QList<QLabel*> m_headers;
    // The entry whose row had the keyboard, until a rebuild shows it again.
    QString m_focusedEntry;
};

// The before/after sheet of one entry.
class AuditDiffSheet : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, const AuditEntry& entry);
    explicit AuditDiffSheet(const AuditEntry& entry);
};

}  // namespace borvik
