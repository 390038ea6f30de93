#pragma once

#include "features/cash/cash_providers.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/sync/sync_providers.h"
#include "shared/widgets/app_snackbar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>

namespace borvik::testing {

// The sync engine's status as the cash book reads it: a run completed, so
// the cash book may seed, unless a test sets another.
inline std::shared_ptr<AsyncController<SyncStatus>> completedSyncStatus() {
    auto status = std::make_shared<AsyncController<SyncStatus>>();
    SyncStatus completed;
    completed.lastSyncAt = QDateTime(QDate(2024, 3, 15), QTime(11, 0), Qt::UTC);
    status->setValue(completed);
    return status;
}

// The app as composed and signed in as the owner (see LedgerUiFixture), with
// helpers that write the cash book straight through its data-access object.
class CashUiFixture : public LedgerUiFixture {
protected:
    std::shared_ptr<AsyncController<SyncStatus>> m_syncStatus = completedSyncStatus();
    // Nothing waiting to be sent, for the cash screen's sync indicator.
    std::shared_ptr<AsyncController<qint64>> m_pending = [] {
        auto pending = std::make_shared<AsyncController<qint64>>();
        pending->setValue(0);
        return pending;
    }();
    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWithValue(syncStatusProvider, m_syncStatus), overrideWithValue(pendingChangesProvider, m_pending)};
    }

    std::shared_ptr<CashDao> dao() { return container().read(cashDaoProvider); }

    CashAccount wallet(const QString& name, Currency currency = Currency::uzs, qint64 sortOrder = 0) {
        tick();
        return awaitUi(dao()->createAccount(name, sortOrder, currency));
    }
    CashCategory category(CashDirection direction, const QString& name, std::optional<QString> icon = std::nullopt,
                          qint64 sortOrder = 0) {
        tick();
        return awaitUi(dao()->createCategory(direction, icon, name, sortOrder));
    }
    CashEntry entry(const CashAccount& account, CashDirection direction, qint64 amount,
                    std::optional<qint64> rate = std::nullopt, std::optional<QString> categoryId = std::nullopt,
                    std::optional<QString> note = std::nullopt, std::optional<QString> orderId = std::nullopt) {
        tick();
        NewCashEntry input;
        input.accountId = account.id;
        input.amount = amount;
        input.direction = direction;
        input.rateToUzs = rate;
        input.categoryId = categoryId;
        input.note = note;
        input.orderId = orderId;
        input.occurredAt = Clock::nowUtc();
        return awaitUi(dao()->createEntry(input));
    }
    CashOrder order(const QString& title, qint64 agreed = 0, Currency currency = Currency::uzs) {
        tick();
        return awaitUi(dao()->createOrder(
            {.title = title, .agreedAmount = agreed, .currency = currency, .startedAt = QDate(2024, 3, 1)}));
    }
    ScheduledPayment bill(const QString& title, const QDate& due, qint64 amount = 500000,
                          RepeatRule repeat = RepeatRule::none) {
        tick();
        NewScheduledPayment input;
        input.amount = amount;
        input.dueDate = due;
        input.remindDays = {2, 1};
        input.repeatRule = repeat;
        input.title = title;
        return awaitUi(dao()->createScheduled(input));
    }

    qint64 count(const QString& sql) {
        return awaitUi(m_db->read([sql](Connection& c) { return c.scalar(sql)->toInteger(); }));
    }
    QString snackbarText() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    template <class W>
    W* openOverlay(std::function<void()> open) {
        open();
        QCoreApplication::processEvents();
        return topOverlay<W>();
    }
    // A label under `root` with exactly this text. The screens build only
    // what they show; widgets just added are shown on the next event loop turn.
    static QLabel* labelWithText(QWidget* root, const QString& text) {
        for (QLabel* label : root->findChildren<QLabel*>()) {
            if (label->text() == text) return label;
        }
        return nullptr;
    }
    static QAbstractButton* buttonWithText(QWidget* root, const QString& text) {
        for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
            if (button->text() == text) return button;
        }
        return nullptr;
    }
};

}  // namespace borvik::testing
