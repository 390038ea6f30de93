/*
 * Shows the dashboard's short list of payments still expected. render() is the one path to the
 * screen: it runs at construction and on a change of the reminders, the language or the theme, and
 * each time sets the labels again and rebuilds the rows from expectedPaymentItems(). The rows live
 * directly under m_rows, where shownNames() reads them back.
 */
#include "features/reminders/presentation/expected_payments.h"

#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/reminders/reminder_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::reminders;

QList<DueDebt> expectedPaymentItems(const QList<ReminderSection>& sections) {
    QList<DueDebt> items;
    for (const ReminderSection& section : sections) {
        // Sections are joined as they come, with no sorting, so the first rows shown are those of
        // the first section that is not overdue.
        if (section.group != ReminderGroup::overdue) items.append(section.items);
    }
    return items;
}

ExpectedPayments::ExpectedPayments(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("expectedPayments"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 12, 0, 4);
    m_title = makeLabel(QString(), "titleMedium", this);
    header->addWidget(m_title, 1);
    m_all = new AppButton(QString(), this);
    m_all->setObjectName(QStringLiteral("expectedPaymentsAll"));
    m_all->setVariant(AppButton::Variant::text);
    m_all->setAction([this] {
        // Without a router the button does nothing.
        if (auto router = m_container.read(routerProvider)) router->goNamed(QStringLiteral("reminders"));
    });
    header->addWidget(m_all);
    column->addLayout(header);
    m_hint = makeLabel(QString(), "bodySmall", this);
    m_hint->setProperty("tone", QStringLiteral("variant"));
    column->addWidget(m_hint);
    m_rows = new QWidget(this);
    m_rowsColumn = new QVBoxLayout(m_rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(0);
    column->addWidget(m_rows);

    m_container.listen(remindersProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ExpectedPayments::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &ExpectedPayments::render);
    render();
}

QStringList ExpectedPayments::shownNames() const {
    QStringList names;
    // Direct children only, so a tile nested inside a row would not be counted. Children are found
    // in the order they were made, which is the order render() adds them to the column.
    for (const FrameTile* row : m_rows->findChildren<FrameTile*>(QString(), Qt::FindDirectChildrenOnly)) {
        names << row->title();
    }
    return names;
}

void ExpectedPayments::render() {
    m_title->setText(t::expectedPayments());
    m_all->setLabel(t::all());
    m_hint->setText(t::noPaymentsExpected());
    // takeAt() hands over the layout item but leaves its widget with m_rows, so both are deleted
    // here. Deleting the widget at once, not later, keeps old rows out of shownNames() after a
    // render.
    while (QLayoutItem* item = m_rowsColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    // No sections until the first value, and the last ones while reloading
    // or after a failure: the rest of the dashboard shows either way.
    const auto& state = m_container.read(remindersProvider)->state();
    const QList<DueDebt> items = expectedPaymentItems(state.value().value_or(QList<ReminderSection>()));
    const QDate today = Clock::today();
    // With 7 items 5 rows are made, with 3 items 3.
    for (qsizetype i = 0; i < items.size() && i < shownItems; ++i) {
        m_rowsColumn->addWidget(dueItemRow(m_container, items[i], today, m_rows));
    }
    // Either the hint or the rows are visible, never both.
    m_hint->setVisible(items.isEmpty());
    m_rows->setVisible(!items.isEmpty());
}

}  // namespace borvik

#include "moc_expected_payments.cpp"
