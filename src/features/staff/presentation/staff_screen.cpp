/*
 * Shows the staff list and carries out the actions on its rows. render() rebuilds the rows from
 * the providers, once at construction and again whenever the list, the session, the language or
 * the theme changes. A menu choice passes through choose() to the password sheet or to
 * setActive(), which writes through the staff controller. Neither edits the rows directly: they
 * change only when render() runs again.
 */
#include "features/staff/presentation/staff_screen.h"

#include "core/utils/phone.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "features/auth/session_providers.h"
#include "features/staff/presentation/staff_sheets.h"
#include "features/staff/staff_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/staff_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/menu_placement.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::staff;

StaffScreen::StaffScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("staffScreen"));
    // The desktop's pull-to-refresh: the list loads again in the background.
    auto* reload = new IconButton(AppIcon::refresh, t::retry(), [this] { m_container.invalidate(staffListProvider); });
    reload->setObjectName(QStringLiteral("reloadStaff"));
    // m_title must be set here, since render() writes the title into it.
    layout->addWidget(makeAppBar(m_title, reload, this));
    m_list = new QWidget;
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_area = new AsyncArea(makeScrollBody(m_list), this);
    layout->addWidget(m_area, 1);

    // The button is a child of the screen but in no layout, so that it floats over the list;
    // resizeEvent() places it.
    m_add = new AppButton(t::newMember(), this);
    m_add->setObjectName(QStringLiteral("newStaffButton"));
    m_add->setAction([this] { StaffFormSheet::show(this, m_container); });

    m_container.listen(staffListProvider, this, [this] { render(); });
    m_container.listen(currentSessionProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &StaffScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &StaffScreen::render);
    // The first pass is made by hand, after the widgets that render() uses exist.
    render();
}

void StaffScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The label's length varies with the language, so the size is taken afresh before the position
    // is worked out from it.
    m_add->adjustSize();
    // Keeps 20 pixels from the right and bottom edges: a 140 by 48 button in an 800 by 600 screen
    // lands at 640, 532.
    m_add->move(width() - m_add->width() - 20, height() - m_add->height() - 20);
    // Keeps the button above the list area, which covers the same corner.
    m_add->raise();
}

// Finds the tile by the object name that buildRow() gives it. The pointer is good only until the
// next render(), which deletes the rows.
FrameTile* StaffScreen::row(const QString& userId) const {
    return m_list->findChild<FrameTile*>(QStringLiteral("staff_") + userId);
}

void StaffScreen::render() {
    m_title->setText(t::title());
    m_add->setLabel(t::newMember());
    // Only direct children are collected, because deleting a row also deletes what is inside it,
    // and a recursive list would then hold dangling pointers. Widget items leave the layout with
    // their widgets; the loop below removes the spacing and the stretch.
    qDeleteAll(m_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    while (QLayoutItem* item = m_rows->takeAt(0)) delete item;

    const auto& state = m_container.read(staffListProvider)->state();
    // An error counts only once loading has ended, so a retry shows the earlier list if there is
    // one, or the loading view, instead of the old error.
    if (state.hasError() && !state.isLoading()) {
        ProviderContainer* container = &m_container;
        return m_area->showEmpty(new EmptyState(AppIcon::wifiOff, t::error(), describeFailure(state.error()), t::retry(),
                                                [container] { container->invalidate(staffListProvider); }));
    }
    if (!state.hasValue()) return m_area->showLoading();  // a reload keeps the list shown
    const QList<AuthUser>& staff = *state.value();
    // The owner is in the list too, so one user means no sellers; an empty list gets the same
    // panel.
    if (staff.size() <= 1) {
        return m_area->showEmpty(new EmptyState(AppIcon::people, t::soloTitle(), t::soloMessage()));
    }
    std::optional<QString> myId;
    // Without a session myId stays empty, equals no user's id, and no row is marked as the current
    // user.
    if (const std::optional<Session> session = *m_container.read(currentSessionProvider)) myId = session->user.id;
    auto* note = makeLabel(t::roleNote(), "bodySmall", m_list);
    note->setWordWrap(true);
    note->setContentsMargins(16, 12, 16, 8);
    m_rows->addWidget(note);
    for (const AuthUser& user : staff) m_rows->addWidget(buildRow(user, myId));
    m_rows->addSpacing(88);  // room under the last row for the floating button
    m_rows->addStretch(1);
    m_area->showContent();
}

FrameTile* StaffScreen::buildRow(const AuthUser& user, const std::optional<QString>& myId) {
    const bool me = myId == user.id;
    auto* tile = new FrameTile(std::nullopt, user.fullName + (me ? QStringLiteral(" (") + t::you() + u')' : QString()),
                               m_list);
    // row() looks for this exact prefix and id, so the two must change together.
    tile->setObjectName(QStringLiteral("staff_") + user.id);
    tile->setLeading(new CustomerAvatar(user.fullName, 20));
    QString subtitle = displayPhone(user.phone) + QStringLiteral(" · ") + (user.role == UserRole::owner ? t::owner() : t::seller());
    if (!user.isActive) subtitle += QStringLiteral(" · ") + t::inactive();
    tile->setSubtitle(subtitle);
    if (!user.isActive) tile->setSubtitleColor(BalanceColors::current().overdueColor());
    // Owners get no menu, so they cannot be switched off or given a new password from this list.
    if (user.role != UserRole::owner) {
        auto* button = new IconButton(AppIcon::moreVert, QString(), {}, tile);
        button->setObjectName(QStringLiteral("staffMenu"));
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        // The handlers hold a copy of the user, since they run long after the loop that built the
        // rows. The data string identifies the action whatever language its text is in.
        menu->addAction(t::changePassword(), this, [this, user] { choose(user, QStringLiteral("password")); })
            ->setData(QStringLiteral("password"));
        // The menu offers only the change that applies: an active seller can be switched off, an
        // inactive one switched on.
        if (user.isActive) {
            menu->addAction(t::deactivate(), this, [this, user] { choose(user, QStringLiteral("deactivate")); })
                ->setData(QStringLiteral("deactivate"));
        } else {
            menu->addAction(t::activate(), this, [this, user] { choose(user, QStringLiteral("activate")); })
                ->setData(QStringLiteral("activate"));
        }
        setMenuInsideWindow(button, menu);
        tile->setTrailing(button);
    }
    return tile;
}

// The last branch takes every string other than the first two, so a new choice needs its own
// branch before it.
void StaffScreen::choose(const AuthUser& user, const QString& choice) {
    if (choice == QLatin1String("password")) {
        StaffPasswordSheet::show(this, m_container, user);
    } else if (choice == QLatin1String("deactivate")) {
        // Only switching off asks first; switching on and opening the password sheet happen at
        // once.
        askFirst(this, {t::deactivate(), t::deactivateQuestion().arg(user.fullName), t::deactivate(), true},
                 [this, user] { setActive(user, false); });
    } else {
        setActive(user, true);
    }
}

void StaffScreen::setActive(const AuthUser& user, bool active) {
    ProviderContainer* container = &m_container;
    const QString id = user.id;
    // The write may finish after the screen is gone. The write itself therefore uses only the
    // container and copied values, and the success message is shown only if the screen still
    // exists.
    QPointer<StaffScreen> self(this);
    runWrite<AuthUser>(
        this, [container, id, active] { return container->read(staffControllerProvider)->setActive(id, active); },
        [self, active](AuthUser) {
            if (self) AppSnackbar::success(self, active ? t::activated() : t::deactivated());
        });
}

}  // namespace borvik

#include "moc_staff_screen.cpp"
