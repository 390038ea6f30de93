#pragma once

#include "core/state/provider.h"
#include "data/local/personal_dao.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

namespace borvik {

/**
 * The owner's personal writes: the one way a screen changes items,
 * borrowings and repayments. Each method is one transaction of the DAO and
 * returns its future; the watches over the written tables show the change.
 * An edit hands the DAO the record as the form was filled from it, so only
 * the fields the user changed are written. The holder is null signed out.
 *
 * @code
 *   runWrite<void>(this, personalWrite<void>(m_container, [id](PersonalController& p) {
 *       return p.deleteItem(id); }), {});
 * @endcode
 */
class PersonalController {
public:
    explicit PersonalController(std::shared_ptr<const PersonalDao> dao) : m_dao(std::move(dao)) {}

    // A new item, or `editing` changed to the values (its id and kind kept).
    QFuture<PersonalItem> saveItem(const std::optional<PersonalItem>& editing, const NewPersonalItem& values);
    // A plan's check box: "done" unless it was done, then "todo".
    QFuture<PersonalItem> togglePlanDone(const PersonalItem& plan);
    QFuture<void> deleteItem(const QString& id);

    // A new borrowing, or `editing` changed to the values (its repayments kept).
    QFuture<Borrowing> saveBorrowing(const std::optional<Borrowing>& editing, const NewBorrowing& values);
    // Dated today; refused above what is left when the write runs.
    QFuture<void> addRepayment(const QString& borrowingId, qint64 amount);
    QFuture<void> deleteRepayment(const QString& id);
    QFuture<void> deleteBorrowing(const QString& id);
    // The user has seen that the borrowing came back for a repayment made
    // on another computer.
    QFuture<void> dismissCameBack(const QString& borrowingId);

private:
    std::shared_ptr<const PersonalDao> m_dao;
};

// Null signed out.
extern const Provider<PersonalController> personalControllerProvider;

// A write through the controller of the moment it starts, for runWrite and
// FormSheet::submit: an empty future (nothing written) while nobody is signed in.
template <class T>
std::function<QFuture<T>()> personalWrite(ProviderContainer& container,
                                          std::function<QFuture<T>(PersonalController&)> write) {
    return [&container, write = std::move(write)]() -> QFuture<T> {
        const auto personal = container.read(personalControllerProvider);
        return personal ? write(*personal) : QFuture<T>();
    };
}

}  // namespace borvik
