/*
 * Holds booked reminders in memory and shows them from a timer while the program runs. Booking and
 * cancelling change the map, queue one write to the settings store and set the timer again; the
 * timer leads to showDue, which takes out what has fallen due, passes it to the notifier and sets
 * the timer for the next look. At construction the kept bookings and the marks of reminders
 * already shown are read back, and nothing is shown or written before that load is done. Stopping
 * is final: later bookings are ignored and the store is left as it is.
 */
#include "features/reminders/held_notifications.h"

#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "data/local/settings_store.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>

#include <algorithm>
#include <optional>

namespace borvik {

namespace {

// How long the app may go without looking at the clock: a wake-up or a
// clock set forward is noticed within this.
constexpr qint64 kLookAtLeastEveryMs = 30'000;

// The identifier and the due second together name one showing, as in "7@1700000000": the same
// reminder booked for another moment may show again. showDue reads the part after the '@' to drop
// old marks, and the list is stored joined by commas, so neither sign may get another use here.
QString shownMark(int id, const QDateTime& when) {
    return QString::number(id) + QLatin1Char('@') + QString::number(when.toSecsSinceEpoch());
}

QString bookedText(const QMap<int, LocalNotification>& booked) {
    QJsonArray rows;
    for (const LocalNotification& n : booked) {
        QJsonObject row{{QStringLiteral("id"), n.id},
                        {QStringLiteral("at"), n.when.toSecsSinceEpoch()},
                        {QStringLiteral("title"), n.title},
                        {QStringLiteral("body"), n.body}};
        // The countdown is kept only when both its instant and its hour texts are there, the same
        // condition under which bodyAt uses it. On reading, the presence of "to" stands for the
        // whole group.
        if (n.countsTo.isValid() && !n.countdown.isEmpty()) {
            row.insert(QStringLiteral("to"), n.countsTo.toSecsSinceEpoch());
            row.insert(QStringLiteral("countdown"), QJsonArray::fromStringList(n.countdown));
            if (!n.minuteCountdown.isEmpty()) {
                row.insert(QStringLiteral("minutes"), QJsonArray::fromStringList(n.minuteCountdown));
            }
        }
        rows.append(row);
    }
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON array gives an empty map rather than an error. Of two rows with the same
// identifier the later one wins.
QMap<int, LocalNotification> bookedFrom(const QString& text) {
    QMap<int, LocalNotification> booked;
    for (const QJsonValue& value : QJsonDocument::fromJson(text.toUtf8()).array()) {
        const QJsonObject row = value.toObject();
        LocalNotification n;
        n.id = row.value(QStringLiteral("id")).toInt();
        n.when = QDateTime::fromSecsSinceEpoch(row.value(QStringLiteral("at")).toInteger()).toLocalTime();
        n.title = row.value(QStringLiteral("title")).toString();
        n.body = row.value(QStringLiteral("body")).toString();
        if (row.contains(QStringLiteral("to"))) {
            n.countsTo = QDateTime::fromSecsSinceEpoch(row.value(QStringLiteral("to")).toInteger()).toLocalTime();
            for (const QJsonValue& text : row.value(QStringLiteral("countdown")).toArray()) n.countdown << text.toString();
            for (const QJsonValue& text : row.value(QStringLiteral("minutes")).toArray()) {
                n.minuteCountdown << text.toString();
            }
        }
        if (n.id > 0 && n.when.isValid()) booked.insert(n.id, n);
    }
    return booked;
}

// The body as worded at `now`; none once the instant it counts to has
// passed, as "due in" would then be untrue.
std::optional<QString> bodyAt(const LocalNotification& n, const QDateTime& now) {
    if (!n.countsTo.isValid() || n.countdown.isEmpty()) return n.body;
    const qint64 left = now.secsTo(n.countsTo);
    if (left <= 0) return std::nullopt;
    // "Due in 1 hour" a minute before would be untrue: under an hour, minutes.
    if (left < 3600 && !n.minuteCountdown.isEmpty()) {
        // Rounded up to whole minutes: 90 seconds left give (90 + 59) / 60 = 2 and so the second
        // text. An instant further off than the list reaches falls back to the plain body.
        const qint64 minutes = (left + 59) / 60;
        return minutes <= n.minuteCountdown.size() ? n.minuteCountdown[minutes - 1] : n.body;
    }
    // Rounded up likewise: 5400 seconds left give 8999 / 3600 = 2, the second text, and exactly
    // 3600 give the first.
    const qint64 hours = (left + 3599) / 3600;
    return hours <= n.countdown.size() ? n.countdown[hours - 1] : n.body;
}

}  // namespace

QString HeldNotifications::bookedKey(const QString& shopId) { return QStringLiteral("booked@") + shopId; }

QString HeldNotifications::shownKey(const QString& shopId) { return QStringLiteral("shown@") + shopId; }

HeldNotifications::HeldNotifications(DesktopNotifier* notifier, std::shared_ptr<SettingsStore> store, QString shopId,
                                     QObject* parent)
    : QObject(parent), m_notifier(notifier), m_store(std::move(store)), m_shopId(std::move(shopId)) {
    m_nextLook.setSingleShot(true);
    // A coarse timer may be off by five percent, which is 1.5 seconds on the longest wait.
    m_nextLook.setTimerType(Qt::PreciseTimer);
    connect(&m_nextLook, &QTimer::timeout, this, &HeldNotifications::showDue);
    load();
}

// Runs once: later calls get the same future. The marks are read after the bookings, and both are
// merged in the last step.
QFuture<void> HeldNotifications::load() {
    if (m_loading.isValid()) return m_loading;
    if (!m_store) {
        m_loaded = true;
        m_loading = QtFuture::makeReadyFuture();
        return m_loading;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_loading = promise->future();
    auto store = m_store;
    QPointer<HeldNotifications> self(this);
    whenDone(store->read(bookedKey(m_shopId)), this,
             [self, store, promise, shown = shownKey(m_shopId)](QFuture<std::optional<QString>>& booked) {
                 if (!self) return;
                 QString bookedValue;
                 // A failed read counts as nothing kept, so the load still completes and reminders
                 // booked in this run can be shown.
                 try {
                     bookedValue = booked.result().value_or(QString());
                 } catch (...) {
                 }
                 whenDone(store->read(shown), self.data(),
                          [self, promise, bookedValue](QFuture<std::optional<QString>>& shown) {
                              if (!self) return;
                              QString shownValue;
                              try {
                                  shownValue = shown.result().value_or(QString());
                              } catch (...) {
                              }
                              // Bookings made before the kept ones were read win over them.
                              QMap<int, LocalNotification> kept = bookedFrom(bookedValue);
                              for (const LocalNotification& n : std::as_const(self->m_booked)) kept.insert(n.id, n);
                              self->m_booked = kept;
                              for (const QString& key : shownValue.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                                  self->m_shown.insert(key);
                              }
                              // Must be set before showDue, which returns at once while it is
                              // false. The promise is finished last, so whoever waits for the load
                              // finds the kept bookings merged and the overdue ones handled.
                              self->m_loaded = true;
                              self->showDue();
                              promise->finish();
                          });
             });
    return m_loading;
}

// Waits for the load before asking the notifier. The answer is false, not an exception, when there
// is no notifier, when it goes away during the wait or when its own check fails.
QFuture<bool> HeldNotifications::ensureReady() {
    if (!m_notifier) return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> answer = promise->future();
    QPointer<DesktopNotifier> notifier = m_notifier;
    whenDone(load(), this, [notifier, promise](QFuture<void>&) {
        if (!notifier) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        whenDone(notifier->isReady(), notifier.data(), [promise](QFuture<bool>& ready) {
            bool isReady = false;
            try {
                isReady = ready.result();
            } catch (...) {
            }
            promise->addResult(isReady);
            promise->finish();
        });
    });
    return answer;
}

// The flag also turns away a write already queued, so the emptied map does not reach the store and
// the bookings last written there stay for the next start.
void HeldNotifications::stop() {
    m_stopped = true;
    m_nextLook.stop();
    m_booked.clear();
}

// An identifier that is not booked changes nothing and causes no write. The returned future is
// already finished; it does not wait for the store.
QFuture<void> HeldNotifications::cancel(int id) {
    if (m_booked.remove(id) > 0) {
        keepSoon();
        armNextLook();
    }
    return QtFuture::makeReadyFuture();
}

// Booking an identifier again replaces its earlier booking. The timer is set again because the new
// moment may come before the one it waits for.
QFuture<void> HeldNotifications::schedule(const LocalNotification& notification) {
    if (m_stopped) return QtFuture::makeReadyFuture();
    m_booked.insert(notification.id, notification);
    keepSoon();
    armNextLook();
    return QtFuture::makeReadyFuture();
}

void HeldNotifications::showDue() {
    if (!m_loaded || m_stopped) return;  // the load shows what fell due once it has read the kept bookings
    const QDateTime now = Clock::nowUtc().toLocalTime();
    const QDate today = now.date();
    bool changed = false;
    // Several reminders of one bill fall due together after a start or a
    // wake-up; counted from its due moment they read alike: the latest is shown.
    const auto countKey = [](const LocalNotification& n) {
        return n.countsTo.isValid() && !n.countdown.isEmpty()
                   ? QString::number(n.countsTo.toSecsSinceEpoch()) + QLatin1Char(' ') + n.countdown.first()
                   : QString();
    };
    // A first pass finds, for each count, the latest moment that has fallen due. Reminders still
    // ahead are left out, or one of them would silence a reminder that is due now.
    QHash<QString, QDateTime> latestOfCount;
    for (const LocalNotification& n : std::as_const(m_booked)) {
        const QString key = countKey(n);
        if (n.when > now || key.isEmpty()) continue;
        QDateTime& latest = latestOfCount[key];
        if (!latest.isValid() || n.when > latest) latest = n.when;
    }
    for (auto it = m_booked.begin(); it != m_booked.end();) {
        const LocalNotification n = *it;
        if (n.when > now) {
            ++it;
            continue;
        }
        // Whatever is due leaves the map here, shown or not, so each booking is decided once.
        it = m_booked.erase(it);
        changed = true;
        const QString key = shownMark(n.id, n.when);
        // A reminder from an earlier day is dropped without a word. The mark stops a second
        // showing when a rebook brings back the same identifier and moment on the same day.
        if (n.when.toLocalTime().date() != today || m_shown.contains(key)) continue;
        // Marked before the checks below, so a reminder passed over for a later one, or whose
        // instant has gone by, is not taken up again by a rebook.
        m_shown.insert(key);
        const std::optional<QString> body = bodyAt(n, now);
        const QString count = countKey(n);
        // With reminders of one bill due at 09:00 and 12:00 and a wake-up at 13:00, the first is
        // passed over and the second shown, worded for the time left at 13:00.
        if (!count.isEmpty() && n.when < latestOfCount.value(count)) continue;
        if (!m_notifier || !body) continue;
        // The showing is not awaited. A failure is logged and the mark stays, so it is not tried
        // again.
        whenDone(m_notifier->show(n.id, n.title, *body), this, [id = n.id](QFuture<void>& shown) {
            try {
                shown.waitForFinished();
            } catch (const std::exception& e) {
                qWarning().noquote() << QStringLiteral("Eslatmani ko'rsatib bo'lmadi (%1): ").arg(id) +
                                            QString::fromUtf8(e.what());
            }
        });
    }
    // What was shown before yesterday can no longer come round again.
    const qint64 keepFrom = QDateTime(today.addDays(-1), QTime(0, 0)).toSecsSinceEpoch();
    // A mark without a readable number after the '@' counts as second 0 and is dropped too, which
    // clears damaged entries from the store.
    for (auto it = m_shown.begin(); it != m_shown.end();) {
        if (it->section(QLatin1Char('@'), 1).toLongLong() < keepFrom) {
            it = m_shown.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed) keepSoon();
    // Needed even when nothing changed: the timer fires once, and without this the looks would
    // end.
    armNextLook();
}

// Waits until the nearest booking, but no longer than the limit: one 12 seconds ahead gives 12000
// ms, one five minutes ahead 30000 ms. The limit also keeps the value well within int.
void HeldNotifications::armNextLook() {
    if (m_stopped) return;
    qint64 wait = kLookAtLeastEveryMs;
    const QDateTime now = Clock::nowUtc();
    for (const LocalNotification& n : std::as_const(m_booked)) wait = std::min(wait, now.msecsTo(n.when));
    // An overdue booking gives a negative wait, raised to 0 so that it is looked at on the next
    // turn of the event loop.
    m_nextLook.start(int(std::max<qint64>(wait, 0)));
}

// While a write is queued further calls return at once; the queued one takes the state as it is
// when it runs, so it includes their changes.
void HeldNotifications::keepSoon() {
    if (!m_store || m_keepQueued || m_stopped) return;
    m_keepQueued = true;
    // A rebook cancels and books well over a hundred identifiers in a row:
    // they are written once, when it is done.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared first, since the call to keepSoon below would otherwise return without
            // queuing anything.
            m_keepQueued = false;
            if (m_stopped) return;
            // Before the load is merged the map lacks the kept bookings, and writing it would
            // erase them, so the write is put off by another turn.
            if (!m_loaded) return keepSoon();
            QStringList shown(m_shown.cbegin(), m_shown.cend());
            // The set has no fixed order; sorting makes the same marks give the same text.
            shown.sort();
            m_store->write(bookedKey(m_shopId), bookedText(m_booked));
            m_store->write(shownKey(m_shopId), shown.join(QLatin1Char(',')));
        },
        Qt::QueuedConnection);
}

}  // namespace borvik
