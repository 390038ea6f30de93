#pragma once

#include "domain/entities/personal.h"
#include "shared/widgets/form_sheet.h"

#include <QDate>
#include <QFuture>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace borvik {

class AppTextField;
class AsyncArea;
class DateTile;
class MoneyField;
class ProviderContainer;

// One borrowing: the lender, its state (repaid, borrowed on, or how its due
// day stands) and what is left. A click opens its detail.
class BorrowingTile : public QWidget {
    Q_OBJECT
public:
    BorrowingTile(ProviderContainer& container, const Borrowing& borrowing, QWidget* parent = nullptr);
    const Borrowing& borrowing() const { return m_borrowing; }
    QString amountText() const;
    QString stateText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ProviderContainer& m_container;
    Borrowing m_borrowing;
    QLabel* m_amount;
    QLabel* m_state = nullptr;
};

// The taken side of the debts screen: what the owner owes in all, then a
// row per borrowing, open ones first.
class BorrowingsBody : public QWidget {
    Q_OBJECT
public:
    explicit BorrowingsBody(ProviderContainer& container, QWidget* parent = nullptr);
    AsyncArea* results() const { return m_results; }
    QList<BorrowingTile*> tiles() const;
    QString totalText() const;
    // What was repaid beyond the borrowed amounts, when anything was.
    QString overpaidText() const;

private:
    void render();

    ProviderContainer& m_container;
    AsyncArea* m_results;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QLabel* m_total = nullptr;
    QLabel* m_overpaid = nullptr;
};

// The repayment dialog: an amount of at most `left`; closes with it in tiyin.
class RepayDialog : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<qint64>> show(QWidget* anchor, qint64 left);
    explicit RepayDialog(qint64 left, QWidget* parent = nullptr);
    MoneyField* amountField() const { return m_amount; }
    void accept();

private:
    qint64 m_left;
    MoneyField* m_amount;
};

// One borrowing with its figures and repayments: repay, edit, delete.
class BorrowingDetailSheet : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor, ProviderContainer& container, const QString& borrowingId);
    BorrowingDetailSheet(ProviderContainer& container, QString borrowingId, QWidget* parent = nullptr);

    // What the "Left" figure shows; empty while there is no borrowing.
    QString leftText() const;
    bool canRepay() const;
    int repaymentCount() const;
    void repay();
    void removeRepayment(const QString& repaymentId);
    void edit();
    void remove();

private:
    void render();

    ProviderContainer& m_container;
    QString m_id;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    std::optional<Borrowing> m_shown;
    QLabel* m_left = nullptr;
    bool m_canRepay = false;
    int m_repayments = 0;
};

// The form of a borrowing: records a new one or edits `borrowing`.
class BorrowingFormSheet : public FormSheet {
    Q_OBJECT
public:
    static QFuture<std::optional<Borrowing>> show(QWidget* anchor, ProviderContainer& container,
                                                  const std::optional<Borrowing>& borrowing = std::nullopt);
    BorrowingFormSheet(ProviderContainer& container, const std::optional<Borrowing>& borrowing,
                       QWidget* parent = nullptr);

    AppTextField* nameField() const { return m_name; }
    MoneyField* amountField() const { return m_amount; }
    AppTextField* phoneField() const { return m_phone; }
    const QDate& borrowedDate() const { return m_taken; }
    const std::optional<QDate>& dueDate() const { return m_due; }
    void setBorrowedDate(const QDate& day);
    void setDueDate(const std::optional<QDate>& day);
    // The quick chips: the borrowed day plus so many days.
    void dueInDays(int days);
    void save();

private:
    void refreshDates();

    ProviderContainer& m_container;
    std::optional<Borrowing> m_editing;
    QDate m_taken;
    std::optional<QDate> m_due;
    AppTextField* m_name;
    MoneyField* m_amount;
    DateTile* m_takenTile;
    DateTile* m_dueTile;
    AppTextField* m_phone;
    AppTextField* m_note;
};

}  // namespace borvik
