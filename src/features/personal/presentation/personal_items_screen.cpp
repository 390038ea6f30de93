/*
 * Shows one kind of personal item as a list filtered by status tab, with an add button and, for
 * books, a spending panel. Data flows one way: render() reads the items provider, refreshes tab
 * counts and panel, hands the chosen tab's items to the model, then shows an error, an empty state
 * or the list. The model formats each row's second line on demand and the delegate paints from the
 * model's own accessors. Presses go through activateRow(), which opens the form or writes a plan's
 * status; a changed list comes back through the provider and another render().
 */
#include "features/personal/presentation/personal_items_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/clock.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "features/personal/personal_controller.h"
#include "features/personal/personal_providers.h"
#include "features/personal/presentation/personal_icons.h"
#include "features/personal/presentation/personal_item_form_sheet.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/photo_widgets.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/personal_texts.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_button_room.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::personal;

namespace {

using TS = TextStyleRole;

// A press on a plan's check box flips it; anywhere else opens the row.
class PersonalRowClicks : public QObject {
public:
    // The filter sits on the viewport because an item view gets its mouse events there, and the
    // list as parent deletes it together with the view.
    PersonalRowClicks(QListView* list, PersonalItemsScreen* screen) : QObject(list), m_list(list), m_screen(screen) {
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only a left-button release over a row is taken. Presses, moves and releases on blank
        // space return false and reach the view as usual.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (!index.isValid()) return false;
        // Hit testing uses the same markRect() as painting, so moving the box in one place moves
        // both. The 8 px margin turns the 24 px box into a 40 px target.
        const QRect mark = PersonalItemDelegate::markRect(m_list->visualRect(index));
        m_screen->activateRow(index.row(), mark.adjusted(-8, -8, 8, 8).contains(mouse->position().toPoint()));
        // Swallowing the release keeps the view from also treating it as a click, which would act
        // on the row a second time.
        return true;
    }

private:
    QListView* m_list;
    PersonalItemsScreen* m_screen;
};

}  // namespace

// ---- model and rows ------------------------------------------------------------------

int PersonalItemsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_items.size()); }

QVariant PersonalItemsModel::data(const QModelIndex& index, int role) const {
    // These roles serve assistive tools and tool tips; the delegate reads item() and line()
    // directly, so changing a role here does not change what is painted.
    if (!index.isValid() || index.row() >= m_items.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_items[index.row()].title;
    if (role == Qt::ToolTipRole) return line(index.row());
    return {};
}

void PersonalItemsModel::setItems(QList<PersonalItem> items, const QDateTime& now, L10nKind l10n,
                                  const QString& localeTag) {
    beginResetModel();
    m_items = std::move(items);
    m_now = now;
    m_l10n = l10n;
    m_locale = localeTag;
    // Cached lines are keyed by row number and depend on the time, language and locale, so none
    // may outlive this call. Photos are keyed by item id and stay.
    m_lines.clear();
    endResetModel();
}

QString PersonalItemsModel::line(int index) const {
    // Formats a row's line the first time it is asked for and keeps it, empty or not, until the
    // next setItems(). The index must be a current row, as nothing checks it here.
    auto it = m_lines.constFind(index);
    if (it == m_lines.constEnd()) it = m_lines.insert(index, personalItemLine(m_items[index], m_now, m_l10n, m_locale));
    return *it;
}

void PersonalItemsModel::setPhoto(const QString& itemId, const QImage& photo) {
    // Clearing a photo that was never there changes nothing, so no row is repainted.
    if (photo.isNull() && !m_photos.contains(itemId)) return;
    if (photo.isNull()) m_photos.remove(itemId);
    else m_photos.insert(itemId, photo);
    // An item outside the current tab matches no row: its photo is stored without a signal and
    // appears when its tab is shown.
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        if (m_items[row].id == itemId) Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }
}

// Rows have one height with or without a second line. Of the 64 px, paint() leaves 8 above and
// below, so 48 remain for text, or 24 for each of two lines.
QSize PersonalItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(240, 64); }

QRect PersonalItemDelegate::markRect(const QRect& row) {
    // For a row at 0,0 that is 64 px tall, center().y() is 31, so the mark starts at x 16, y 19
    // and is 24 px square.
    return QRect(row.left() + 16, row.center().y() - 12, 24, 24);
}

void PersonalItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PersonalItemsModel*>(index.model());
    // item() and line() exist only on this model; with a proxy in between, index.model() would be
    // the proxy and the row would stay blank.
    if (!model) return;
    const PersonalItem& item = model->item(index.row());
    const QString line = model->line(index.row());
    // The view paints its rows with one painter, so pens, hints and clips set here must be undone
    // by the matching restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintRowBackground(painter, option);
    const ColorScheme& c = AppTheme::current().colors;
    const PersonalKind kind = item.personalKind();
    // Only a plan is drawn as done; the same status text on another kind gets no strike-through.
    const bool done = kind == PersonalKind::plan && item.status == QLatin1String("done");

    // The status picks the icon first, then a plan replaces it with a check box. An achieved
    // achievement keeps its icon and changes colour only, to a fixed one that does not follow the
    // colour scheme.
    PersonalIcon icon = statusIcon(item.status);
    QColor ink = c.onSurfaceVariant;
    if (kind == PersonalKind::plan) {
        icon = done ? PersonalIcon::checkBoxTicked : PersonalIcon::checkBox;
        ink = done ? c.primary : c.onSurfaceVariant;
    } else if (kind == PersonalKind::achievement && item.status == QLatin1String("achieved")) {
        ink = QColor(0xF5, 0x9E, 0x0B);
    }
    // Special days lead with a 40 px avatar from the row's 16 px margin, as
    // the calendar's marks do; the other kinds with their 24 px mark.
    const bool avatarRow = kind == PersonalKind::event;
    const QRectF avatar(option.rect.left() + 16, option.rect.top() + (option.rect.height() - 40) / 2.0, 40, 40);
    // Without a photo, a special day's icon is centred in the avatar's place: 8 px off each side
    // of the 40 px square leaves 24, the size of the other marks.
    const QRect mark = avatarRow ? avatar.toRect().marginsRemoved(QMargins(8, 8, 8, 8)) : markRect(option.rect);
    // Left margin, mark and gap: 16 + 40 + 16 = 72 beside an avatar, 16 + 24 + 16 = 56 beside a
    // mark.
    const int textLeft = avatarRow ? 72 : 56;
    const QImage photo = avatarRow ? model->photo(index.row()) : QImage();
    if (!photo.isNull()) {
        QPainterPath circle;
        circle.addEllipse(avatar);
        // The inner save and restore confine the round clip to the photo; without them the title
        // and divider would be clipped away too.
        painter->save();
        painter->setClipPath(circle);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        drawCovering(*painter, avatar, photo);
        painter->restore();
    } else {
        // Asking for the icon at the device's pixel ratio keeps it sharp on dense screens. The
        // source rectangle is in the pixmap's own pixels, the target in logical ones.
        const QPixmap pixmap = personalIconPixmap(icon, 24, ink, painter->device()->devicePixelRatioF());
        painter->drawPixmap(QRectF(mark), pixmap, QRectF(pixmap.rect()));
    }

    const QRect text = option.rect.adjusted(textLeft, 8, -16, -8);
    // With no second line the title gets the whole text height instead of the upper half.
    if (line.isEmpty()) {
        RowPaint::text(painter, text, item.title, RowPaint::font(int(TS::bodyLarge), 600),
                       done ? c.outline : c.onSurface, Qt::AlignLeft, done);
    } else {
        const QRect top(text.left(), text.top(), text.width(), text.height() / 2);
        const QRect bottom(text.left(), top.bottom(), text.width(), text.height() - top.height());
        RowPaint::text(painter, top, item.title, RowPaint::font(int(TS::bodyLarge), 600),
                       done ? c.outline : c.onSurface, Qt::AlignLeft, done);
        RowPaint::text(painter, bottom, line, RowPaint::font(int(TS::bodySmall)), c.onSurfaceVariant,
                       Qt::AlignLeft);
    }
    painter->setPen(c.outlineVariant);
    // The divider starts under the text, not under the mark, so it moves with textLeft.
    painter->drawLine(option.rect.bottomLeft() + QPoint(textLeft, 0), option.rect.bottomRight());
    painter->restore();
}

// ---- the page ----------------------------------------------------------------------

void PersonalItemsScreen::open(QWidget* anchor, ProviderContainer& container, PersonalKind kind) {
    pushTitledPage(anchor, QStringLiteral("personalItemsPage"), personalKindTitle(kind)(),
                   new PersonalItemsScreen(container, kind));
}

PersonalItemsScreen::PersonalItemsScreen(ProviderContainer& container, PersonalKind kind, QWidget* parent)
    : QWidget(parent), m_container(container), m_kind(kind), m_statuses(PersonalStatus::of(kind)),
      m_model(new PersonalItemsModel(this)) {
    setObjectName(QStringLiteral("personalItemsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Only books build this panel. For other kinds m_bookPanel stays null, and render() tests it
    // before touching the labels. The label texts start empty because render() sets them anew on
    // each language change.
    if (kind == PersonalKind::book) {
        m_bookPanel = new QWidget(this);
        m_bookPanel->setObjectName(QStringLiteral("bookSpending"));
        auto* panel = new QHBoxLayout(m_bookPanel);
        panel->setContentsMargins(16, 12, 16, 4);
        auto* spentBox = new QVBoxLayout;
        m_spentLabel = makeLabel({}, "bodySmall", m_bookPanel);
        m_spent = new MoneyText(0, m_bookPanel);
        m_spent->setObjectName(QStringLiteral("bookSpent"));
        m_spent->setSuffix(true);
        spentBox->addWidget(m_spentLabel);
        spentBox->addWidget(m_spent);
        auto* readBox = new QVBoxLayout;
        m_readLabel = makeLabel({}, "bodySmall", m_bookPanel);
        m_readCount = makeLabel({}, "titleMedium", m_bookPanel);
        m_readCount->setObjectName(QStringLiteral("booksRead"));
        readBox->addWidget(m_readLabel);
        readBox->addWidget(m_readCount);
        panel->addLayout(spentBox, 1);
        panel->addLayout(readBox, 1);
        layout->addWidget(m_bookPanel);
    }

    auto* tabBox = new QWidget(this);
    auto* tabLayout = new QVBoxLayout(tabBox);
    tabLayout->setContentsMargins(16, 8, 16, 8);
    m_tabs = new ChoiceChips(tabBox);
    m_tabs->setObjectName(QStringLiteral("statusTabs"));
    tabLayout->addWidget(m_tabs);
    layout->addWidget(tabBox);
    connect(m_tabs, &ChoiceChips::chosen, this, [this](int index) {
        m_tab = index;
        render();
    });

    // A row activated by the list itself carries no mouse position, so it counts as a press beside
    // the mark and opens the form, even for a plan.
    m_list = makeRowList(m_model, new PersonalItemDelegate, [this](int row) { activateRow(row, false); }, this);
    m_list->setObjectName(QStringLiteral("personalItemsList"));
    new PersonalRowClicks(m_list, this);
    m_results = new AsyncArea(m_list, this);
    layout->addWidget(m_results, 1);

    m_fab = new IconButton(AppIcon::add, personalKindNew(kind)(), [this] {
        PersonalItemFormSheet::show(this, m_container, m_kind);
    }, this);
    m_fab->setObjectName(QStringLiteral("newItemFab"));
    m_fab->setFloating();
    leaveRoomForFloatingButton(m_list);

    m_container.listen(personalItemsProvider(kind), this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &PersonalItemsScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &PersonalItemsScreen::render);
    // The first fill comes last because render() uses the tabs, the button, the model and the
    // results area, which must all exist by then.
    render();
}

void PersonalItemsScreen::activateRow(int row, bool onMark) {
    if (row < 0 || row >= m_model->rowCount()) return;
    // The item is copied because a refresh can reset the model while the write or the form is
    // still under way, which would leave a reference dangling.
    const PersonalItem item = m_model->item(row);
    if (onMark && item.personalKind() == PersonalKind::plan) {
        // A failed flip is left to the error report; the box shows the stored
        // status on the next refresh.
        runWrite<PersonalItem>(this, personalWrite<PersonalItem>(m_container, [item](PersonalController& p) {
            return p.togglePlanDone(item);
        }), {});
        return;
    }
    // A press on the mark of anything but a plan ends up here too, since only plans can be
    // flipped.
    PersonalItemFormSheet::show(this, m_container, m_kind, std::nullopt, item);
}

void PersonalItemsScreen::render() {
    const AppL10n& l10n = AppL10n::of();
    const auto& state = m_container.read(personalItemsProvider(m_kind))->state();
    // Until the list arrives the tabs count nothing.
    const QList<PersonalItem> items = state.valueOr({});
    QStringList labels;
    for (const QString& status : m_statuses) {
        // Counts cover all items of the kind, not just the open tab: with five plans of which two
        // are done, the done tab ends in "(2)" whichever tab is chosen.
        const auto count = std::count_if(items.begin(), items.end(),
                                         [&](const PersonalItem& i) { return i.status == status; });
        labels << personalStatusName(status, l10n.kind()) + QStringLiteral(" (%1)").arg(count);
    }
    m_tabs->setLabels(labels);
    m_tabs->setSelected(m_tab);
    // Text set once in the constructor would keep the old language, so it is set again on each
    // render.
    m_fab->setToolTip(personalKindNew(m_kind)());

    // One reading of the clock serves both the book totals and the rows, so they cannot fall on
    // different sides of midnight or New Year.
    const QDateTime now = Clock::nowUtc();
    if (m_bookPanel) {
        const BookSpending spending = bookSpending(items, now);
        m_spentLabel->setText(l10n(t::spentOnBooks));
        m_readLabel->setText(l10n(t::readThisYear));
        m_spent->setAmount(spending.spent);
        m_readCount->setText(QString::number(spending.read));
    }
    // An error leaves before setItems(), so the model keeps its earlier rows behind the message.
    if (state.hasError()) return m_results->showError(state.error());
    m_model->setItems(personalTabItems(m_kind, m_statuses.value(m_tab), items, now), now, l10n.kind(),
                      activeLocaleTag());
    // Must follow setItems(), because it walks the rows now in the model.
    followPhotos();
    if (m_model->rowCount() == 0) {
        auto* empty = new EmptyState(AppIcon::event, l10n(t::nothingHere), personalEmptyHint(m_kind)());
        return m_results->showEmpty(empty);
    }
    m_results->showContent();
}

void PersonalItemsScreen::followPhotos() {
    if (m_kind != PersonalKind::event) return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString id = m_model->item(row).id;
        // render() runs many times, so the set of ids keeps each item to one subscription for the
        // life of the screen. Items of other tabs are added when their tab is first shown.
        if (m_photosFollowed.contains(id)) continue;
        m_photosFollowed.insert(id);
        const auto& holder = itemPhotoProvider(id);
        auto take = [this, id, &holder] {
            const auto& photo = m_container.read(holder)->state();
            // While it reloads the last photo stays.
            if (photo.hasValue()) {
                // A value that holds no photo becomes a null image, which makes setPhoto() drop
                // the old one. Bytes that do not decode as PNG end the same way, and the row falls
                // back to its icon.
                m_model->setPhoto(id, *photo.value() ? QImage::fromData(**photo.value(), "PNG") : QImage());
            }
        };
        m_container.listen(holder, this, take);
        // Picks up a photo that is already loaded, without waiting for the holder's next change.
        take();
    }
}

void PersonalItemsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is in no layout, so it is placed by hand 20 px from the right and bottom edges: a
    // 56 px button on a 400 px wide page starts at x 324. Raising it keeps it above the list.
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

}  // namespace borvik

#include "moc_personal_items_screen.cpp"
