#pragma once

#include "core/utils/async_step.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace borvik {

// The question a write waits for (ConfirmDialog's title, message and button).
struct WriteQuestion {
    QString title;
    QString message;
    QString confirmLabel;
    bool destructive = false;
};

namespace detail {
template <class T>
struct WriteDoneOf {
    using type = std::function<void(T)>;
};
template <>
struct WriteDoneOf<void> {
    using type = std::function<void()>;
};
}  // namespace detail

// What runs after a write that succeeded: with its result, or with nothing
// for a write without one.
template <class T>
using WriteDone = typename detail::WriteDoneOf<T>::type;
// What runs after a write that failed.
using WriteFailed = std::function<void(const std::exception_ptr&)>;

// The error snackbar over `anchor` with the failure's text in the active language.
void showWriteFailure(QWidget* anchor, const std::exception_ptr& error);

/**
 * How a screen runs a write and reports it. `write` starts it (a method of
 * the feature's controller); when it fails, or throws instead of returning,
 * `failed` runs (the error snackbar over `anchor` by default); when it
 * succeeds, `done` runs with its result. An empty future from `write` means
 * nothing was written (nobody is signed in): neither runs. Nothing runs
 * once `anchor` is gone. The future returned is the report's, for a caller
 * that must also hear of a cancelled write (`onCanceled`).
 *
 * @code
 *   runWrite<void>(this, [this] { return controller()->setArchived(m_id, true); },
 *                  [this] { AppSnackbar::success(this, t::customerArchived()); });
 * @endcode
 */
template <class T>
QFuture<void> runWrite(QWidget* anchor, const std::function<QFuture<T>()>& write, WriteDone<T> done,
                       WriteFailed failed = {}) {
    QPointer<QWidget> guard(anchor);
    if (!failed) failed = [guard](const std::exception_ptr& error) { showWriteFailure(guard, error); };
    QFuture<T> pending;
    try {
        pending = write();
    } catch (...) {
        failed(std::current_exception());
        return QtFuture::makeReadyFuture();
    }
    return thenOn(std::move(pending), anchor,
                  [done = std::move(done), failed = std::move(failed)](QFuture<T> finished) {
                      if constexpr (std::is_void_v<T>) {
                          try {
                              finished.waitForFinished();
                          } catch (...) {
                              return failed(std::current_exception());
                          }
                          if (done) done();
                      } else {
                          std::optional<T> result;
                          try {
                              result = finished.result();
                          } catch (...) {
                              return failed(std::current_exception());
                          }
                          if (done) done(std::move(*result));
                      }
                  });
}

// Asks `question` over `anchor`; `confirmed` runs on the confirm button,
// `declined` (when given) on "Cancel", Escape or a click outside. Neither
// runs once `anchor` is gone.
void askFirst(QWidget* anchor, const WriteQuestion& question, std::function<void()> confirmed,
              std::function<void()> declined = {});

// runWrite once the user has confirmed `question`; nothing on "Cancel".
// @code
//   confirmThenWrite<void>(this, {t::remove(), t::deletePaymentAsk(), t::remove(), true},
//                          [this] { return controller()->deletePayment(m_id); }, [this] { close(); });
// @endcode
template <class T>
void confirmThenWrite(QWidget* anchor, const WriteQuestion& question, std::function<QFuture<T>()> write,
                      WriteDone<T> done, WriteFailed failed = {}) {
    askFirst(anchor, question, [anchor, write = std::move(write), done = std::move(done), failed = std::move(failed)] {
        runWrite<T>(anchor, write, done, failed);
    });
}

// What a sheet does once its write is done: it closes with true, and the
// success snackbar says `message` where the sheet was.
void closeSheetAfterWrite(QWidget* sheet, const QString& message);

}  // namespace borvik
