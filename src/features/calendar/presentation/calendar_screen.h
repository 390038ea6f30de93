#pragma once

#include "features/calendar/calendar_marks.h"

#include <QAbstractButton>
#include <QDate>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace borvik {

class AppButton;
class FrameTile;
class IconButton;
class ProviderContainer;

// One day of the month grid: its number (bold for today), up to four dots
// in the colours of the kinds it holds, filled when selected, ringed today.
class CalendarDayCell : public QAbstractButton {
    Q_OBJECT
public:
    CalendarDayCell(const QDate& day, QWidget* parent = nullptr);

    const QDate& day() const { return m_day; }
    void setMarks(const QList<CalendarMarkKind>& kinds, int markCount, bool selected, bool today);
    const QList<CalendarMarkKind>& kinds() const { return m_kinds; }
    bool isSelectedDay() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QDate m_day;
    QList<CalendarMarkKind> m_kinds;
    bool m_today = false;
};

/**
 * The month calendar: a grid of the shown month with a dot per kind of mark
 * on each day, and the selected day's marks, each opening its own detail.
 * The owner sees every kind; a seller the shop's debts alone.
 */
class CalendarScreen : public QWidget {
    Q_OBJECT
public:
    // Pushes the page; it starts on this month with today selected.
    static void open(QWidget* anchor, ProviderContainer& container);

    explicit CalendarScreen(ProviderContainer& container, QWidget* parent = nullptr);

    const QDate& shownMonth() const { return m_month; }
    const QDate& selectedDay() const { return m_selected; }
    const CalendarMonth& marks() const { return m_marks; }
    QLabel* monthTitle() const { return m_monthTitle; }
    QList<CalendarDayCell*> dayCells() const { return m_cells; }
    QList<FrameTile*> markTiles() const;
    QLabel* emptyDayLine() const { return m_emptyDay; }
    AppButton* specialDayButton() const { return m_specialDay; }
    // Moves the shown month by `delta`, as the month buttons do.
    void shift(int delta);
    void select(const QDate& day);

    // The colour of a kind's dots and badge.
    static QColor kindColor(CalendarMarkKind kind);
    static QString kindLabel(CalendarMarkKind kind);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followMonth();
    void render();
    void renderDay();
    void openMark(const CalendarMark& mark);

    ProviderContainer& m_container;
    QDate m_month;
    QDate m_selected;
    CalendarMonth m_marks;
    QObject* m_monthListener = nullptr;

    QLabel* m_monthTitle;
    QToolButton* m_previous;
    QToolButton* m_next;
    QWidget* m_grid;
    QList<CalendarDayCell*> m_cells;
    QList<QLabel*> m_weekdays;
    QLabel* m_dayTitle;
    QLabel* m_emptyDay;
    QWidget* m_dayList;
    QVBoxLayout* m_dayRows;
    AppButton* m_specialDay;
};

}  // namespace borvik
