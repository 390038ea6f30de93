#include "shared/widgets/date_picker.h"

#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/screen_widgets.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace {

// The calendar ignores a click on a day out of its range but draws it like
// any other, and draws the days of the months before and after on the page
// in one colour of its own whatever their format says: a day out of the
// range is drawn grey here, on every page and in every row.
class RangeCalendar : public QCalendarWidget {
public:
    using QCalendarWidget::QCalendarWidget;

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override {
        if (date >= minimumDate() && date <= maximumDate()) return QCalendarWidget::paintCell(painter, rect, date);
        painter->save();
        painter->fillRect(rect, palette().brush(QPalette::Window));
        painter->setPen(AppTheme::current().colors.outline);
        painter->drawText(rect, Qt::AlignCenter, locale().toString(date.day()));
        painter->restore();
    }
};

class DatePickerDialog : public QWidget {
public:
    DatePickerDialog(const QDate& initial, const QDate& first, const QDate& last) {
        setObjectName(QStringLiteral("datePicker"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        m_calendar = new RangeCalendar(this);
        m_calendar->setLocale(QLocale(AppL10n::of().localeName()));
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setDateRange(first, last);
        m_calendar->setSelectedDate(initial);
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        layout->addWidget(m_calendar);
        // Enter or a double click, and a single click too: a day is picked where
        // it is touched.
        connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) { finish(date); });
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate& date) { finish(date); });
        setFocusProxy(m_calendar);
        setFixedSize(360, 320);
    }
    QCalendarWidget* calendar() const { return m_calendar; }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        m_calendar->setFocus(Qt::OtherFocusReason);
    }

private:
    void finish(const QDate& date) {
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(date);
    }
    QCalendarWidget* m_calendar;
};

}  // namespace

QFuture<std::optional<QDate>> pickDate(QWidget* anchor, const QDate& initial, const QDate& first, const QDate& last) {
    // A date outside the range opens the calendar on the nearest allowed day.
    const QDate start = std::clamp(initial.isValid() ? initial : Clock::today(), first, last);
    return OverlayRoute::present<QDate>(anchor, new DatePickerDialog(start, first, last), OverlayRoute::Kind::dialog);
}

QDate lastAllowedDate(int years) {
    return QDate(Clock::today().year() + years, 12, 31);
}

DateTile::DateTile(QWidget* parent) : QPushButton(parent) {
    setProperty("variant", QStringLiteral("outlined"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 6, 6);
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setIcon(AppIcon::event);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_label = makeLabel({}, "labelSmall", this);
    m_label->setProperty("tone", QStringLiteral("variant"));
    m_value = makeLabel({}, "bodyLarge", this);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(m_label);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
    m_clear = new IconButton(AppIcon::close, QString(), [this] {
        if (m_onClear) m_onClear();
    }, this);
    m_clear->setFocusPolicy(Qt::TabFocus);
    m_clear->hide();
    row->addWidget(m_clear);
}

void DateTile::setIcon(AppIcon icon) {
    m_icon->setPixmap(appIconPixmap(icon, 20, AppTheme::current().colors.onSurfaceVariant, devicePixelRatioF()));
}

void DateTile::setLabel(const QString& label) {
    m_label->setText(label);
    setAccessibleName(label);
}

void DateTile::setValue(const QString& value) {
    m_value->setText(value);
}

QString DateTile::value() const {
    return m_value->text();
}

void DateTile::setClearAction(std::function<void()> clear) {
    m_onClear = std::move(clear);
}

void DateTile::setClearVisible(bool visible) {
    m_clear->setVisible(visible && m_onClear);
}

}  // namespace borvik

#include "moc_date_picker.cpp"
