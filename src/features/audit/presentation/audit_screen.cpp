/*
 * Shows the activity log as filter chips above a stack of four pages: loading, error, empty and
 * list. A chip writes to the shared filter; the entries provider answers with a new state, and
 * render() rebuilds the page from both. Language and theme changes end in render() too, so it is
 * the one place where rows are made. Chips, their specs and their labels are matched by index, as
 * are the stack's pages and their state names. Activating a row with displayable changes opens a
 * sheet that is filled once, from a single entry.
 */
#include "features/audit/presentation/audit_screen.h"

#include "core/errors/error_presentation.h"
#include "features/auth/session_providers.h"
#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "features/audit/audit_labels.h"
#include "features/audit/audit_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/audit_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace borvik {

namespace {

// One chip's effect on the filter. isPeriod decides which field counts: days for a period chip,
// entity for a kind chip. None in that field means no limit, so it stands for "All" or "All time".
struct ChipSpec {
    std::optional<AuditEntity> entity;  // kind chips
    bool isPeriod = false;
    std::optional<int> days;            // period chips
};

// The order is shared with the labels in retranslate() and with m_chips: 0 to 4 are kinds, 5 to 7
// periods. A new chip needs its label at the same position.
const ChipSpec kChips[] = {
    {std::nullopt, false, std::nullopt},         {AuditEntity::customer, false, std::nullopt},
    {AuditEntity::debt, false, std::nullopt},    {AuditEntity::payment, false, std::nullopt},
    {AuditEntity::cash, false, std::nullopt},    {std::nullopt, true, 7},
    {std::nullopt, true, 30},                    {std::nullopt, true, std::nullopt},
};

FrameIcon actionIcon(AuditAction action) {
    switch (action) {
    case AuditAction::create: return FrameIcon::plusCircle;
    case AuditAction::update: return FrameIcon::pencil;
    case AuditAction::remove: return FrameIcon::bin;
    case AuditAction::restore: break;
    }
    return FrameIcon::restore;
}

// Reads the current theme on each call, so the result should not be stored across a theme change.
QColor actionColor(AuditAction action) {
    switch (action) {
    case AuditAction::create: return BalanceColors::current().advanceColor();
    case AuditAction::remove: return BalanceColors::current().overdueColor();
    case AuditAction::update:
    case AuditAction::restore: break;
    }
    return AppTheme::current().colors.primary;
}

// A sync note returns early and so never gets a customer name added. Other titles get it after a
// dash when the entry has one.
QString entryTitle(const AuditEntry& entry, L10nKind kind) {
    if (entry.isSyncNote()) return texts::audit::syncNote.in(kind);
    const QString what = auditTitle(entry, kind);
    return entry.customerName ? what + QStringLiteral(" — ") + *entry.customerName : what;
}

}  // namespace

// The order matters: chips and stack pages must exist before retranslate() at the end, because it
// sets their texts and makes the first render.
AuditScreen::AuditScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("auditScreen"));
    layout->addWidget(makeAppBar(m_title, nullptr, this));

    QScrollArea* chipScroll = makeScrollBody(nullptr, this);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(56);
    auto* chipBar = new QWidget;
    auto* chipRow = new QHBoxLayout(chipBar);
    chipRow->setContentsMargins(16, 8, 16, 8);
    chipRow->setSpacing(8);
    for (const ChipSpec& spec : kChips) {
        // The divider goes in front of the first period chip, recognised by its 7 days. If another
        // period comes first in kChips, this test has to follow.
        if (spec.isPeriod && spec.days == 7) {
            auto* separator = new QFrame(chipBar);
            separator->setProperty("divider", true);
            separator->setFixedSize(1, 24);
            chipRow->addWidget(separator);
        }
        auto* chip = new QPushButton(chipBar);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The spec is copied into the handler, which leaves the other half of the filter alone.
        // Clicking a checked button unchecks it, and choosing the same filter again emits no
        // signal, so without the direct render() the chosen chip would look unselected.
        connect(chip, &QPushButton::clicked, this, guarded(QStringLiteral("audit filter"), [this, spec] {
                    auto filter = m_container.read(auditFilterProvider);
                    if (spec.isPeriod) filter->setDays(spec.days);
                    else filter->setEntity(spec.entity);
                    render();  // a chip clicked twice stays chosen
                }));
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    chipRow->addStretch(1);
    chipScroll->setWidget(chipBar);
    layout->addWidget(chipScroll);

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressSpinner(32, 3.0, loading), 0, Qt::AlignCenter);
    m_error = EmptyState::error(QString());
    m_empty = new EmptyState(AppIcon::schedule, QString(), QString());
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 16);
    m_listLayout->setSpacing(0);
    QScrollArea* scroll = makeScrollBody(m_list);
    // This order gives the pages their indexes, 0 to 3, which render() and shownState() use as
    // plain numbers.
    for (QWidget* page : {loading, static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_empty),
                          static_cast<QWidget*>(scroll)}) {
        m_stack->addWidget(page);
    }
    layout->addWidget(m_stack, 1);

    // Both are needed: the filter listener moves the chips' checked state at once, while the
    // entries listener brings in the new rows when they arrive.
    m_container.listen(auditEntriesProvider, this, [this] { render(); });
    m_container.listen(auditFilterProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &AuditScreen::retranslate);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &AuditScreen::render);
    retranslate();
}

QString AuditScreen::shownState() const {
    static const char* names[] = {"loading", "error", "empty", "list"};
    return QString::fromLatin1(names[m_stack->currentIndex()]);
}

QStringList AuditScreen::dayHeaders() const {
    QStringList texts;
    for (QLabel* header : m_headers) texts << header->text();
    return texts;
}

// Sets the texts that do not depend on the data, then lets render() remake the rest, since row
// titles, day headers and error messages are written in a language when they are built.
void AuditScreen::retranslate() {
    const L10nKind kind = AppL10n::of().kind();
    m_title->setText(texts::audit::title.in(kind));
    // Must hold one label for each entry of kChips, in the same order; the loop below indexes it
    // by chip number.
    const QString labels[] = {texts::audit::all.in(kind),    auditEntityName(AuditEntity::customer, kind),
                              auditEntityName(AuditEntity::debt, kind), auditEntityName(AuditEntity::payment, kind),
                              auditEntityName(AuditEntity::cash, kind), texts::audit::days7.in(kind),
                              texts::audit::days30.in(kind), texts::audit::allTime.in(kind)};
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setText(labels[i]);
    m_empty->setTexts(texts::audit::emptyTitle.in(kind), texts::audit::emptyMessage.in(kind));
    render();
}

namespace {

// What tells one entry from the others across a reload: entries have no id.
QString entryKey(const AuditEntry& entry) {
    // Joins the time in seconds, the kind, the action and the after side's JSON text with slashes.
    // The numbers alone could match for two entries made in the same second, so the recorded
    // values help tell them apart.
    return QString::number(entry.createdAt.toSecsSinceEpoch()) + u'/' + QString::number(int(entry.entity)) + u'/' +
           QString::number(int(entry.action)) + u'/' + QString::fromStdString(entry.after.dump());
}

}  // namespace

// Rebuilds everything from the current filter and entries, so it can be called at any time and in
// any state. Old rows are always removed first, and then exactly one of the four pages is chosen.
void AuditScreen::render() {
    const L10nKind kind = AppL10n::of().kind();
    const AuditFilter filter = m_container.read(auditFilterProvider)->state();
    for (int i = 0; i < m_chips.size(); ++i) {
        const ChipSpec& spec = kChips[i];
        // The checks come from the filter, not from the clicks. With the starting filter, any kind
        // and 30 days, chips 0 and 6 are checked. setChecked does not emit clicked, so this cannot
        // set the filter again.
        m_chips[i]->setChecked(spec.isPeriod ? filter.days() == spec.days : filter.entity() == spec.entity);
    }

    const auto& state = m_container.read(auditEntriesProvider)->state();
    // The row that has the keyboard keeps it through the rebuild (and through
    // a loading state in between). Meanwhile the page holds it, so deleting
    // the row does not send it to some other control.
    const QWidget* focused = window()->focusWidget();
    for (FrameTile* row : std::as_const(m_rows)) {
        if (row != focused) continue;
        // The key is kept in a member, not a local, because the entries may arrive only in a later
        // call. The returns for error, loading and empty leave it set.
        m_focusedEntry = row->property("entryKey").toString();
        setFocus(Qt::OtherFocusReason);
    }
    // Direct children only: a full search would also list the widgets inside each row, which die
    // with their row and would then be deleted a second time.
    qDeleteAll(m_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    // The spacers too: one left behind per update pushes the list down.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) delete item;
    // The pointers are dead after the deletion above, and rows() and dayHeaders() hand them out.
    // They are cleared here, ahead of the early returns, so no page leaves stale ones behind.
    m_rows.clear();
    m_headers.clear();
    // Tested before the value because a failed state can still carry the last good list; the error
    // page wins over old entries.
    if (state.hasError()) {
        m_error->setTexts(texts::shared::errorTitle.in(kind), ErrorPresentation::describeError(state.error(), kind));
        m_stack->setCurrentIndex(1);
        return;
    }
    if (!state.hasValue()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const QList<AuditEntry>& entries = *state.value();
    if (entries.isEmpty()) {
        m_stack->setCurrentIndex(2);
        return;
    }
    // Stays empty if the session cannot be read. The list is still shown then, with every row
    // marked as made on another device.
    std::optional<Session> session;
    try {
        session = *m_container.read(currentSessionProvider);
    } catch (...) {
    }
    const QString locale = AppL10n::of().localeName();
    for (const AuditDayGroup& group : groupAuditByDay(entries)) {
        auto* header = new QLabel(AppDate::dayHeader(group.day, kind, locale), m_list);
        header->setProperty("textStyle", textStyleName(TextStyleRole::labelLarge));
        header->setProperty("tone", QStringLiteral("variant"));
        header->setContentsMargins(16, 12, 16, 4);
        m_listLayout->addWidget(header);
        m_headers << header;
        for (const AuditEntry& entry : group.entries) {
            auto* row = new FrameTile(actionIcon(entry.action), entryTitle(entry, kind), m_list);
            // Copied out so that the tint function does not refer to the loop's entry, which is
            // gone by the time the row is repainted. Passing a function instead of a colour lets
            // the row ask for the current theme's tint.
            const AuditAction action = entry.action;
            row->setIconTint([action] { return actionColor(action); });
            // Needs a session, a user on the entry and equal ids. An entry without a user
            // therefore counts as another device's.
            const bool mine = session && entry.userId && *entry.userId == session->user.id;
            row->setSubtitle(AppDate::clock(entry.createdAt, locale) + QStringLiteral(" · ")
                             + (mine ? session->user.fullName : texts::audit::anotherDevice.in(kind)));
            // A row whose changes are all hidden, such as one where only customer_id changed, gets
            // neither arrow nor action, so it cannot open an empty sheet.
            if (!auditShownKeys(entry).isEmpty()) {
                row->setChevron(true);
                // The entry is copied into the action because the groups are temporary and the
                // provider's list may be replaced while the row is on screen.
                row->setAction([this, entry] { openDiff(entry); });
            }
            row->setMinimumHeight(48);
            row->setProperty("entryKey", entryKey(entry));
            m_listLayout->addWidget(row);
            m_rows << row;
            // The stored key was read from an old row's property, so this compares like with like
            // across the rebuild.
            if (!m_focusedEntry.isEmpty() && row->property("entryKey").toString() == m_focusedEntry) {
                row->show();  // a hidden widget cannot take the focus
                row->setFocus(Qt::OtherFocusReason);
            }
        }
    }
    m_focusedEntry.clear();  // an entry that is gone leaves the keyboard on the page
    // Takes up the space left below a short list so its rows stay at the top. It is a layout item
    // without a widget, which the takeAt loop removes on the next rebuild.
    m_listLayout->addStretch(1);
    m_stack->setCurrentIndex(3);
}

void AuditScreen::openDiff(const AuditEntry& entry) { AuditDiffSheet::show(this, entry); }

QFuture<std::optional<bool>> AuditDiffSheet::show(QWidget* anchor, const AuditEntry& entry) {
    return OverlayRoute::present<bool>(anchor, new AuditDiffSheet(entry), OverlayRoute::Kind::sheet);
}

// Reads the entry only while building: the labels hold their own text, so no reference to it is
// kept. Language and colours are those in force when the sheet opens.
AuditDiffSheet::AuditDiffSheet(const AuditEntry& entry) {
    setObjectName(QStringLiteral("auditDiffSheet"));
    const L10nKind kind = AppL10n::of().kind();
    QVBoxLayout* body = FormSheet::fill(this);
    body->addWidget(new SheetHandle(entryTitle(entry, kind)));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Of 8 shares of stretch, the field name gets 2 and the before and after values 3 each, which
    // keeps the two values equally wide.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 3);
    auto label = [this](const QString& text, TextStyleRole role) {
        auto* l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);  // the values are what users typed
        l->setProperty("textStyle", textStyleName(role));
        l->setWordWrap(true);
        return l;
    };
    grid->addWidget(label(texts::audit::before.in(kind), TextStyleRole::labelMedium), 0, 1);
    grid->addWidget(label(texts::audit::after.in(kind), TextStyleRole::labelMedium), 0, 2);
    auto* line = new QFrame(this);
    line->setProperty("divider", true);
    line->setFixedHeight(1);
    grid->addWidget(line, 1, 0, 1, 3);
    // Rows 0 and 1 are taken by the column titles and the dividing line.
    int row = 2;
    for (const QString& key : auditShownKeys(entry)) {
        const std::string k = key.toStdString();
        // contains() comes first because at() throws on a missing key. A null pointer means that
        // this side lacks the key; auditValue turns it into a dash. The pointers reach into entry
        // and are used only within this pass of the loop.
        const nlohmann::ordered_json* before = entry.before.contains(k) ? &entry.before.at(k) : nullptr;
        const nlohmann::ordered_json* after = entry.after.contains(k) ? &entry.after.at(k) : nullptr;
        auto* field = label(auditFieldName(key, kind), TextStyleRole::bodyMedium);
        auto* old = label(auditValue(key, before, kind), TextStyleRole::bodySmall);
        old->setObjectName(QStringLiteral("before_") + key);
        // The old value is struck out when the after side has the key, even if its new value is
        // null. For an amount of 500 that is missing from after, 500 stays unstruck beside a dash,
        // as nothing replaced it.
        old->setProperty("struck", after != nullptr);
        old->setStyleSheet(QStringLiteral("color: %1;%2")
                               .arg(AppTheme::current().colors.outline.name(),
                                    after ? QStringLiteral(" text-decoration: line-through;") : QString()));
        auto* now = label(auditValue(key, after, kind), TextStyleRole::bodySmall);
        now->setObjectName(QStringLiteral("after_") + key);
        now->setStyleSheet(QStringLiteral("font-weight: 600;"));
        grid->addWidget(field, row, 0);
        grid->addWidget(old, row, 1);
        grid->addWidget(now, row, 2);
        ++row;
    }
    body->addLayout(grid);
    body->addStretch(1);
}

}  // namespace borvik

#include "moc_audit_screen.cpp"
