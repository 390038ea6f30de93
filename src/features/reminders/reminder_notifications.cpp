/*
 * Plans the reminders for debts, bills, events and borrowings, words them and books them with the
 * notification service. A rebook reads the switch and the data, the plan functions turn them into
 * lists sorted by time, and ReminderNotifications gives the entries ids from a fixed range per
 * kind. The ranges go through one queue, each cleared before it is filled, so that overlapping
 * rebooks do not mix. The providers tie the service to the signed-in session, and a follower of
 * that session removes the kept bookings when it ends. Failures while booking end in a log line,
 * so callers get a future that finishes.
 */
#include "features/reminders/reminder_notifications.h"

#include "core/state/engine_context_provider.h"
#include "core/state/uncaught_errors.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "data/local/settings_store.h"
#include "features/auth/session_providers.h"
#include "features/reminders/held_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminder_sources.h"
#include "features/root/root_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/shared_texts.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPromise>

#include <algorithm>
#include <stdexcept>

namespace borvik {

namespace t = texts::reminders;

namespace {

// Both plans leave out the ends: an entry exactly at now or exactly at the limit is dropped.
constexpr qint64 kWindowSeconds = 14 * 24 * 3600;
const QTime kReminderMorning(9, 0);

// The currency only chooses the suffix; the number itself is formatted alike and never converted.
QString amountText(qint64 amount, bool dollars, L10nKind kind) {
    return Money::formatWithSuffix(amount, dollars ? t::dollarSuffix.in(kind) : texts::shared::currencySuffix.in(kind));
}

using Step = std::function<QFuture<void>()>;

// The failure's own text for the diagnostic line.
QString errorText(const std::exception_ptr& error) {
    // An exception_ptr can only be looked into by throwing it again. Something thrown that is not
    // a std::exception has no text to ask for, so it gets a fixed one.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Runs the steps one after another on `context`'s thread, each once the one
// before has finished. The first failing step ends the run: `onFailure` gets
// its error and the future finishes normally, so one kind's failure never
// fails the others. Nothing runs once `context` is gone.
QFuture<void> runInOrder(QObject* context, QList<Step> steps, std::function<void(const QString&)> onFailure) {
    struct Run {
        QList<Step> steps;
        std::function<void(const QString&)> onFailure;
        // If the run is let go before its end, destroying the promise makes Qt report the future
        // as canceled and finished, so nobody waits on it for ever.
        QPromise<void> promise;
    };
    auto run = std::make_shared<Run>(Run{std::move(steps), std::move(onFailure), {}});
    run->promise.start();
    QFuture<void> done = run->promise.future();
    // The step in flight keeps the run alive and the run knows itself only
    // weakly: when `context` goes mid-run its pending step goes with it, and
    // the run is let go of instead of keeping itself for ever.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [run, self = std::weak_ptr<std::function<void(qsizetype)>>(next), context](qsizetype i) {
        // Also the way out for an empty list: the first call comes with 0 and finishes at once.
        if (i >= run->steps.size()) {
            run->promise.finish();
            return;
        }
        QFuture<void> step;
        try {
            step = run->steps[i]();
        } catch (...) {
            // A step may throw before it returns a future. Turning that into a failed future
            // leaves one place, the continuation below, to deal with both kinds of failure.
            step = QtFuture::makeExceptionalFuture<void>(std::current_exception());
        }
        // The lock cannot come back empty: the function is running, so either the local pointer of
        // the first call or the previous step's continuation still holds it.
        thenOn(step, context, [run, next = self.lock(), i](QFuture<void> finished) {
            try {
                // The step has already finished, so this does not block; it is called because it
                // throws the step's stored exception again.
                finished.waitForFinished();
            } catch (...) {
                run->onFailure(errorText(std::current_exception()));
                run->promise.finish();
                return;
            }
            (*next)(i + 1);
        });
    };
    (*next)(0);
    return done;
}

}  // namespace

QString ReminderTexts::personalText(PersonalReminderKind reminderKind,
                                    const std::variant<PersonalItem, Borrowing>& subject) const {
    // The kind decides which alternative the subject must hold. A mismatch, such as eventToday
    // with a Borrowing, gives an empty text instead of an exception.
    const bool eventKind =
        reminderKind == PersonalReminderKind::eventTomorrow || reminderKind == PersonalReminderKind::eventToday;
    if (eventKind) {
        const auto* item = std::get_if<PersonalItem>(&subject);
        if (!item) return {};
        return (reminderKind == PersonalReminderKind::eventTomorrow ? t::eventTomorrow : t::eventToday)
            .in(kind)
            .arg(item->title);
    }
    const auto* borrowing = std::get_if<Borrowing>(&subject);
    if (!borrowing) return {};
    const QString rest = amountText(borrowing->rest(), borrowing->currency == QLatin1String("USD"), kind);
    return (reminderKind == PersonalReminderKind::borrowingTomorrow ? t::borrowingTomorrow : t::borrowingToday)
        .in(kind)
        .arg(rest, borrowing->lenderName);
}

QString ReminderTexts::billText(const ScheduledPayment& bill, int hours) const {
    // Both values go into one arg call on purpose. Chained calls would search the title again, and
    // a title containing "%2" would have the amount put into it.
    return t::billText.in(kind, hours).arg(bill.title, amountText(bill.amount, bill.isDollar(), kind));
}

// The wording for the last hour before a bill is due, where whole hours are too coarse.
QString ReminderTexts::billTextMinutes(const ScheduledPayment& bill, int minutes) const {
    return t::billTextMinutes.in(kind, minutes).arg(bill.title, amountText(bill.amount, bill.isDollar(), kind));
}

QString ReminderTexts::notificationTitle() const { return t::notificationTitle.in(kind); }
QString ReminderTexts::channelName() const { return t::channelName.in(kind); }
QString ReminderTexts::channelDescription() const { return t::channelDescription.in(kind); }
// The namespace is needed: inside the struct the plain name finds this member first and hides the
// free function.
QString ReminderTexts::planBody(const PlannedReminder& reminder) const { return borvik::planBody(reminder, kind); }

ReminderTexts reminderTexts(L10nKind kind) { return ReminderTexts{kind}; }

// Makes one entry per bill and remind hour. A bill due on the 10th at 18:00 with hours 24 and 2
// gives the 9th at 18:00 and the 10th at 16:00; planned on the 9th at 20:00, only the second is
// kept.
QList<BillReminder> billReminderPlan(const QList<ScheduledPayment>& bills, const QDateTime& now) {
    const QDateTime limit = now.addSecs(kWindowSeconds);
    QList<BillReminder> out;
    for (const ScheduledPayment& bill : bills) {
        if (bill.isPaid()) continue;
        for (int hours : bill.remindHoursBefore) {
            // Widened before the multiplication, so a large hour count cannot overflow an int.
            const QDateTime when = bill.dueAt().addSecs(-qint64(hours) * 3600);
            if (when > now && when < limit) out.append({bill, hours, when});
        }
    }
    // The order matters beyond looks: scheduleBills stops when its ids run out, so the earliest
    // reminders are the ones kept. Entries at the same moment stay in the order of the bills.
    std::stable_sort(out.begin(), out.end(), [](const BillReminder& a, const BillReminder& b) { return a.when < b.when; });
    return out;
}

QList<PersonalPlanEntry> personalReminderPlan(const QList<Borrowing>& borrowings, const QList<PersonalItem>& events,
                                              const QDateTime& now) {
    const QDateTime limit = now.addSecs(kWindowSeconds);
    QList<PersonalPlanEntry> out;
    // Adds up to two entries for one day, each tested against the window separately. For the 15th,
    // planned on the 14th at 10:00, the entry for the 14th at 09:00 has passed and is dropped,
    // while the one for the 15th at 09:00 stays.
    const auto addFor = [&](const QDate& day, PersonalReminderKind tomorrow, PersonalReminderKind today,
                            const std::variant<PersonalItem, Borrowing>& subject) {
        const QDateTime before(day.addDays(-1), kReminderMorning);
        if (before > now && before < limit) out.append({before, tomorrow, subject});
        const QDateTime on(day, kReminderMorning);
        if (on > now && on < limit) out.append({on, today, subject});
    };
    for (const PersonalItem& item : events) {
        if (!item.isEvent()) continue;
        // Only the one occurrence returned here is planned, even if a later one would also fall
        // inside the window.
        if (const auto next = item.nextOccurrence(now)) {
            addFor(*next, PersonalReminderKind::eventTomorrow, PersonalReminderKind::eventToday, item);
        }
    }
    for (const Borrowing& borrowing : borrowings) {
        if (borrowing.dueDate && borrowing.rest() > 0) {
            addFor(*borrowing.dueDate, PersonalReminderKind::borrowingTomorrow, PersonalReminderKind::borrowingToday,
                   borrowing);
        }
    }
    // Everything is at 09:00, so ties are common. The stable sort leaves events ahead of
    // borrowings on the same morning, and that decides which go first when ids run short.
    std::stable_sort(out.begin(), out.end(),
                     [](const PersonalPlanEntry& a, const PersonalPlanEntry& b) { return a.when < b.when; });
    return out;
}

std::optional<QByteArray> decodeStoredPhoto(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Without the abort option Qt skips invalid characters and returns whatever bytes remain.
    // Characters outside Latin-1 become question marks, which are not Base64 either, so they also
    // end in no photo.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return std::nullopt;
    return decoded.decoded;
}

QFuture<void> ReminderNotifications::bookRange(int firstId, int lastId, QList<LocalNotification> notifications,
                                               const QString& failure) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // The queue is just the future of the latest booking. It is swapped before any work starts, so
    // a call made right after this one already waits for it. There is no lock, so calls must come
    // from one thread.
    const QFuture<void> before = m_booking;
    m_booking = done;
    // Each range is booked once the one before is: two rebooks under way
    // (at a start, one with the bills not loaded yet) would otherwise cancel
    // each other's bookings.
    QObject* context = QCoreApplication::instance();
    // The continuation takes its own copy of the service pointer and does not use this object, so
    // a queued booking can outlive the ReminderNotifications that asked for it.
    whenDone(before, context, [service = m_service, promise, firstId, lastId, notifications, failure](const QFuture<void>&) {
        whenDone(bookRangeNow(service, firstId, lastId, notifications, failure), QCoreApplication::instance(),
                 [promise](const QFuture<void>&) { promise->finish(); });
    });
    return done;
}

QFuture<void> ReminderNotifications::bookRangeNow(std::shared_ptr<LocalNotifications> service, int firstId,
                                                  int lastId, QList<LocalNotification> notifications,
                                                  const QString& failure) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // The service may answer on any thread; the booking goes on on the UI thread.
    QObject* context = QCoreApplication::instance();
    thenOn(service->ensureReady(), context,
           [service, promise, context, firstId, lastId, notifications, failure](QFuture<bool> ready) {
               bool isReady = false;
               try {
                   // A readiness check that failed throws here and counts as not ready.
                   isReady = ready.result();
               } catch (...) {
               }
               if (!isReady) {
                   // The promise has to finish on this path too, because the next range in the
                   // queue waits for it.
                   promise->finish();
                   return;
               }
               QList<Step> steps;
               // The whole range is cancelled, not just the ids about to be used, so nothing is
               // left from an earlier, longer plan. Two debt reminders make nine steps: seven
               // cancels for 1000 to 1006, then two bookings. Since a failing step ends the run, a
               // failed cancel means nothing is booked after it.
               for (int id = firstId; id <= lastId; ++id) steps.append([service, id] { return service->cancel(id); });
               for (const LocalNotification& n : notifications)
                   steps.append([service, n] { return service->schedule(n); });
               andThen(runInOrder(context, steps,
                                  [failure](const QString& error) { qWarning().noquote() << failure + error; }),
                       [promise](QFuture<void>) { promise->finish(); });
           });
    return done;
}

QFuture<void> ReminderNotifications::schedule(const QList<PlannedReminder>& plan, const ReminderTexts& texts) {
    QList<LocalNotification> items;
    // Ids follow the position in the plan: the first entry gets 1000 and the seventh 1006.
    // Anything after that is dropped, so the plan's own order decides what is booked.
    for (qsizetype i = 0; i < plan.size() && kPlanFirstId + i <= kPlanLastId; ++i) {
        items.append({int(kPlanFirstId + i), texts.notificationTitle(), texts.planBody(plan[i]), plan[i].at, {}});
    }
    return bookRange(kPlanFirstId, kPlanLastId, items, QStringLiteral("Eslatmani rejalashtirib bo'lmadi: "));
}

QFuture<void> ReminderNotifications::scheduleBills(const QList<ScheduledPayment>& bills, const ReminderTexts& texts,
                                                   const QDateTime& now) {
    QList<LocalNotification> items;
    int id = kBillFirstId;
    for (const BillReminder& entry : billReminderPlan(bills, now)) {
        // The range holds 60 ids. The plan comes sorted by time, so what is cut off here is the
        // latest.
        if (id > kBillLastId) break;
        LocalNotification item{id++, texts.notificationTitle(), texts.billText(entry.bill, entry.hours), entry.when, {}};
        item.countsTo = entry.bill.dueAt();
        // Position 0 holds the text for one hour left. An entry three hours ahead gets the texts
        // for 1, 2 and 3 hours, and every entry gets 59 minute texts, for 1 to 59.
        for (int hours = 1; hours <= entry.hours; ++hours) item.countdown << texts.billText(entry.bill, hours);
        for (int minutes = 1; minutes < 60; ++minutes) item.minuteCountdown << texts.billTextMinutes(entry.bill, minutes);
        items.append(item);
    }
    return bookRange(kBillFirstId, kBillLastId, items, QStringLiteral("To'lov eslatmasini rejalashtirib bo'lmadi: "));
}

QFuture<void> ReminderNotifications::schedulePersonal(const QList<PersonalReminder>& reminders, const QDateTime& now) {
    QList<LocalNotification> items;
    int id = kPersonalFirstId;
    for (const PersonalReminder& r : reminders) {
        if (id > kPersonalLastId) break;
        // Skipped before an id is taken, so past reminders use up none of the range.
        if (r.when <= now) continue;
        items.append({id++, t::notificationTitle(), r.bodyText, r.when, r.photoBytes.value_or(QByteArray())});
    }
    return bookRange(kPersonalFirstId, kPersonalLastId, items,
                     QStringLiteral("Shaxsiy eslatmani rejalashtirib bo'lmadi: "));
}

QFuture<void> ReminderNotifications::cancelAll() {
    const QString failure = QStringLiteral("Eslatmani bekor qilib bo'lmadi: ");
    // An empty list leaves only the cancel steps of each range. They join the same queue, so
    // bookings already under way finish first and are then cleared.
    QList<QFuture<void>> ranges = {bookRange(kPlanFirstId, kPlanLastId, {}, failure),
                                   bookRange(kBillFirstId, kBillLastId, {}, failure),
                                   bookRange(kPersonalFirstId, kPersonalLastId, {}, failure)};
    return andThen(whenAllOn(ranges, nullptr), [](const QList<QFuture<void>>&) {});
}

namespace {

bool sameUser(const std::optional<Session>& a, const std::optional<Session>& b) {
    // Two missing sessions count as the same; one missing and one present do not.
    if (!a || !b) return !a && !b;
    return a->shop.id == b->shop.id && a->user.id == b->user.id;
}

// Ends the kept bookings of a session when it ends: a sign-out, another user
// or another shop. Follows the session from the first time the bookings are
// asked for in a run, whether or not anything reads them again.
class BookingSession : public QObject {
public:
    explicit BookingSession(ProviderContainer& container) : m_container(container) {
        container.listen(authControllerProvider, this, [this] { follow(); });
        // Takes in the state that is already there, besides the changes the listener reports.
        follow();
    }

private:
    void follow() {
        const SessionState& state = m_container.read(authControllerProvider)->state();
        // Leaving early keeps m_last as it was, so a different user who appears after a spell
        // without a value is still noticed as a change.
        if (!state.hasValue()) return;  // being restored: not known yet
        const std::optional<Session>& session = *state.value();
        const std::shared_ptr<SettingsStore> store = m_container.read(settingsStoreProvider);
        if (!m_known) {
            // Kept by versions that booked once for every shop and user.
            store->remove(QStringLiteral("reminder_booked"));
            store->remove(QStringLiteral("reminder_shown"));
        } else if (m_last && !sameUser(m_last, session)) {
            // Before the next session reads its own: the store runs its calls in order.
            store->remove(HeldNotifications::bookedKey(m_last->shop.id));
            store->remove(HeldNotifications::shownKey(m_last->shop.id));
        }
        m_known = true;
        // After a sign-out this is empty, so the next sign-in removes nothing more. The keys are
        // per shop and not per user, which is why a new user in the same shop must also clear
        // them.
        m_last = session;
    }

    ProviderContainer& m_container;
    // Tells "no state seen yet" from "signed out", as m_last is empty in both.
    bool m_known = false;
    std::optional<Session> m_last;
};

// The builder watches no provider, so a change of session does not rebuild the follower and its
// m_last survives to be compared.
const Provider<BookingSession> bookingSessionProvider(
    "bookingSession", [](Ref& ref) { return std::make_shared<BookingSession>(ref.container()); });

}  // namespace

const Provider<LocalNotifications> localNotificationsProvider(
    "localNotifications", [](Ref& ref) -> std::shared_ptr<LocalNotifications> {
        // Done before the signed-in check, so the follower exists even when this provider is first
        // asked for with nobody signed in.
        ref.read(bookingSessionProvider);
        // The bookings are the session's, and shown in no other session.
        const SessionState& state = ref.watch(authControllerProvider)->state();
        const std::optional<Session> session = state.hasValue() ? *state.value() : std::nullopt;
        if (!session) return std::make_shared<UnavailableLocalNotifications>();  // restoring or signed out
        EngineContext* context = nullptr;
        try {
            context = ref.read(engineContextProvider).get();
        } catch (const std::logic_error&) {
            // No host (a preview): no desktop to show anything on.
        }
        DesktopNotifier* notifier = context ? context->plugins().get<DesktopNotifier>() : nullptr;
        if (!notifier) return std::make_shared<UnavailableLocalNotifications>();
        auto held = std::make_shared<HeldNotifications>(notifier, ref.watch(settingsStoreProvider), session->shop.id);
        // A changed session or store leads to a new service, so the replaced one has to be
        // stopped. The captured pointer keeps it alive until then.
        ref.onDispose([held] { held->stop(); });
        return held;
    });

// A new service brings a new object, with an empty queue and its rebook count back at 0. A rebook
// under way keeps the object it started with and checks its number against that one.
const Provider<ReminderNotifications> reminderNotificationsProvider("reminderNotifications", [](Ref& ref) {
    return std::make_shared<ReminderNotifications>(ref.watch(localNotificationsProvider));
});

namespace {

template <class T>
QList<T> currentList(ProviderContainer& container, const StreamProvider<QList<T>>& holder) {
    // A stream without a value yet reads as an empty list, the same as one that has nothing in it.
    return container.read(holder)->state().value().value_or(QList<T>());
}

QList<ScheduledPayment> billsOf(const QList<ScheduledPaymentView>& views) {
    QList<ScheduledPayment> bills;
    for (const ScheduledPaymentView& v : views) bills.append(v.payment);
    return bills;
}

// The personal reminders with each item's stored photo, read one item at a time.
QFuture<QList<PersonalReminder>> withPhotos(ProviderContainer* root, std::shared_ptr<SettingsStore> store,
                                            QList<PersonalPlanEntry> plan, ReminderTexts texts) {
    auto out = std::make_shared<QList<PersonalReminder>>();
    auto photos = std::make_shared<QHash<QString, std::optional<QByteArray>>>();
    QList<Step> steps;
    for (const PersonalPlanEntry& entry : plan) {
        const auto* item = std::get_if<PersonalItem>(&entry.subject);
        // An item can be in the plan twice, for the day before and the day itself; its photo is
        // read once.
        if (!item || photos->contains(item->id)) continue;
        // The empty entry marks the id as queued, and it is also the answer if the read fails or
        // is never reached.
        photos->insert(item->id, std::nullopt);
        const QString id = item->id;
        steps.append([store, photos, id] {
            return andThen(store->read(QStringLiteral("pref_photo_") + id),
                           [photos, id](QFuture<std::optional<QString>> r) {
                               // A failed read throws here and ends the run, so the photos after
                               // it are not read. The error is ignored below and the reminders are
                               // still made, without those photos.
                               photos->insert(id, decodeStoredPhoto(r.result().value_or(QString())));
                           });
        });
    }
    return thenOn(runInOrder(root, steps, [](const QString&) {}), root, [out, photos, plan, texts](QFuture<void>) {
        for (const PersonalPlanEntry& entry : plan) {
            std::optional<QByteArray> photo;
            if (const auto* item = std::get_if<PersonalItem>(&entry.subject)) photo = photos->value(item->id);
            out->append({entry.when, texts.personalText(entry.kind, entry.subject), photo});
        }
        return *out;
    });
}

}  // namespace

QFuture<void> rebookReminders(ProviderContainer& container, L10nKind kind) {
    auto repository = container.read(reminderRepositoryProvider);
    if (!repository) return QtFuture::makeReadyFuture();
    ProviderContainer* root = &container;
    // No branch below finishes this by hand. The deleter of `finish` does it when the last copy
    // goes, so an early return or an exception only has to let its copy go.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // Finishes the caller's future however the rebook ends, even when the
    // container goes away in between.
    auto finish = std::shared_ptr<void>(nullptr, [promise](void*) { promise->finish(); });
    // The continuations name the container, never the repository: a database
    // kept alive by a continuation could be let go on its own worker thread.
    thenOn(repository->flag(QStringLiteral("reminder_notifications")), root,
           [root, kind, finish](QFuture<std::optional<bool>> flag) {
               bool on = false;
               try {
                   on = flag.result().value_or(false);
               } catch (...) {
               }
               // Asked for again because the session may have changed while the flag was read;
               // without a repository there is nothing left to book.
               auto reads = root->read(reminderRepositoryProvider);
               if (!reads) return;
               // Taken once and used for the plans and the bookings, so they all judge "already
               // past" against the same moment.
               const QDateTime now = Clock::nowUtc().toLocalTime();
               if (!on) {
                   // "Daily reminder" is the morning plan's switch alone: a bill
                   // that asks to be reminded hours before it is due is
                   // reminded whatever it says, as its form promises.
                   const bool owner = *root->read(isOwnerProvider);
                   const QList<ScheduledPayment> bills =
                       owner ? billsOf(currentList(*root, scheduledPaymentsProvider)) : QList<ScheduledPayment>();
                   // Runs for a seller as well: the list is then empty, which still clears the
                   // bill range.
                   andThen(root->read(reminderNotificationsProvider)->scheduleBills(bills, reminderTexts(kind), now),
                           [finish](QFuture<void>) {});
                   return;
               }
               const QSet<int> daysBefore = root->read(reminderDaysBeforeProvider)->state();
               const bool repeatOverdue = root->read(reminderRepeatOverdueProvider)->state();
               const bool owner = *root->read(isOwnerProvider);
               auto notifications = root->read(reminderNotificationsProvider);
               // The number is taken before the data is requested, so a rebook that starts during
               // the read makes this one outdated.
               const int rebook = notifications->beginRebook();
               const ReminderTexts texts = reminderTexts(kind);
               thenOn(reads->planInputs(planHorizon(now, daysBefore)), root, [=](QFuture<ReminderPlanInputs> read) {
                   // A failed read throws here, before anything is handed to the service, so the
                   // earlier bookings stay in place.
                   const ReminderPlanInputs inputs = read.result();
                   // A newer rebook began meanwhile (the bills loaded, a
                   // setting changed): it books, with what it read.
                   if (!notifications->isNewestRebook(rebook)) return;
                   // Sellers never get the owner's bills, as on the bell.
                   // Read as they are now, not as they were when this began.
                   const QList<ScheduledPayment> bills =
                       owner ? billsOf(currentList(*root, scheduledPaymentsProvider)) : QList<ScheduledPayment>();
                   // The rebook is done once its bookings are, not when
                   // they are handed over: a caller that goes on (a test,
                   // the switch in Settings) finds them in place.
                   const auto holdUntilBooked = [finish](QFuture<void> booking) {
                       // The empty continuation exists for its capture: it holds a copy of
                       // `finish` until the booking ends.
                       andThen(booking, [finish](QFuture<void>) {});
                   };
                   holdUntilBooked(notifications->schedule(
                       planReminders(bills, daysBefore, inputs.debts, now, inputs.installments, repeatOverdue), texts));
                   holdUntilBooked(notifications->scheduleBills(bills, texts, now));
                   if (!owner) {
                       // What the owner's session booked here is not the seller's to see.
                       holdUntilBooked(notifications->schedulePersonal({}, now));
                       return;
                   }
                   const QList<PersonalPlanEntry> personal = personalReminderPlan(
                       currentList(*root, borrowingsProvider), currentList(*root, datedItemsProvider), now);
                   // Reading photos takes a while, so the personal range joins the queue after the
                   // other two. The captured holdUntilBooked keeps the caller's future open
                   // meanwhile.
                   thenOn(withPhotos(root, root->read(settingsStoreProvider), personal, texts), root,
                          [notifications, now, holdUntilBooked](QFuture<QList<PersonalReminder>> reminders) {
                              holdUntilBooked(notifications->schedulePersonal(reminders.result(), now));
                          });
               });
           });
    return done;
}

void rebookInBackground(ProviderContainer& container) {
    runGuarded(QStringLiteral("rebook reminders"), [&] {
        andThen(rebookReminders(container, AppL10n::of().kind()), [](QFuture<void> done) {
            try {
                // Called for its exception only, since the rebook has ended by now; it passes a
                // stored failure on to the reporter.
                done.waitForFinished();
            } catch (...) {
                reportUncaughtAt(std::current_exception(), QStringLiteral("async"));
            }
        });
    });
}

}  // namespace borvik
