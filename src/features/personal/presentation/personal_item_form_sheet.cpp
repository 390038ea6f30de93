/*
 * Builds the sheet that adds, edits or deletes one personal item. The constructor lays out the
 * fields the kind needs and leaves the members of the others null, which later code tests before
 * using them. Status and date live in m_status and m_date, and chooseStatus and setDate change
 * them together with their widgets; the texts stay in the fields until saving. save checks the
 * form, writes the item through PersonalController, then stores the photo of a new item, since
 * that needs the item's id. remove asks first and closes the sheet itself after the delete.
 */
#include "features/personal/presentation/personal_item_form_sheet.h"

#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "core/utils/validators.h"
#include "data/local/tables.h"
#include "features/personal/personal_controller.h"
#include "features/personal/personal_rules.h"
#include "features/personal/presentation/personal_icons.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/item_photo_widgets.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/personal_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/date_picker.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::personal;

namespace {

// The table's own bounds: a longer text would fail the write with no word
// of which field it was.
constexpr int kItemTitleLength = PersonalItemRow::columns[PersonalItemRow::col_title].maxLength;
// The author is stored as the item's subtitle, so that column sets the bound.
constexpr int kItemAuthorLength = PersonalItemRow::columns[PersonalItemRow::col_subtitle].maxLength;

}  // namespace

// Ends with the saved item. A delete finishes the route with an empty value, so it hands over no
// item.
QFuture<std::optional<PersonalItem>> PersonalItemFormSheet::show(QWidget* anchor, ProviderContainer& container,
                                                                 PersonalKind kind,
                                                                 const std::optional<QDate>& initialDate,
                                                                 const std::optional<PersonalItem>& item) {
    return OverlayRoute::present<PersonalItem>(anchor, new PersonalItemFormSheet(container, kind, initialDate, item),
                                               OverlayRoute::Kind::sheet);
}

// When `item` is given, its own kind and date win and `kind` and `initialDate` are ignored.
// m_statuses is computed from m_kind, which works because m_kind is declared before it. Fields
// appear on the sheet in the order they are added to body().
PersonalItemFormSheet::PersonalItemFormSheet(ProviderContainer& container, PersonalKind kind,
                                             const std::optional<QDate>& initialDate,
                                             const std::optional<PersonalItem>& item, QWidget* parent)
    : FormSheet(parent), m_container(container), m_kind(item ? item->personalKind() : kind), m_editing(item),
      m_statuses(PersonalStatus::of(m_kind)) {
    setObjectName(QStringLiteral("personalItemFormSheet"));
    const QColor ink = AppTheme::current().colors.onSurfaceVariant;
    const bool isEvent = m_kind == PersonalKind::event;
    // Taken as stored, without a check against the kind's list, so saving an untouched item keeps
    // its status.
    m_status = m_editing ? m_editing->status : PersonalStatus::initial(m_kind);
    m_date = m_editing ? m_editing->date : initialDate;

    m_handle = new SheetHandle(personalKindNew(m_kind, m_editing.has_value())(), nullptr, this);
    body()->addWidget(m_handle);

    if (isEvent) {
        // A new item has no id to attach a picture to yet; save takes the picked one from
        // pending() once the item is stored.
        m_photo = new ItemPhotoBlock(m_container, m_editing ? std::optional<QString>(m_editing->id) : std::nullopt, this);
        body()->addWidget(m_photo, 0, Qt::AlignHCenter);
    }

    m_title = new AppTextField(personalTitleLabel(m_kind)(), this);
    m_title->setObjectName(QStringLiteral("titleField"));
    m_title->setPrefixIcon(personalIconOf(kindIcon(m_kind), ink));
    // Blank text is reported as missing before the length is looked at. The language is asked for
    // on each check, not fixed when the sheet is built.
    m_title->setValidator([](const QString& text) {
        const L10nKind kind = AppL10n::of().kind();
        if (std::optional<QString> missing = Validators::required(text, kind)) return missing;
        return Validators::atMost(text, kItemTitleLength, kind);
    });
    m_title->setAutofocus(!m_editing);
    m_title->setKeyboardAction(AppTextField::KeyboardAction::next);
    body()->addWidget(m_title);

    if (m_kind == PersonalKind::book) {
        m_author = new AppTextField(t::author(), this);
        m_author->setObjectName(QStringLiteral("authorField"));
        m_author->setKeyboardAction(AppTextField::KeyboardAction::next);
        // Only the length is checked, so a book may be saved without an author.
        m_author->setValidator(
            [](const QString& text) { return Validators::atMost(text, kItemAuthorLength, AppL10n::of().kind()); });
        body()->addWidget(m_author);
    }

    m_statusChips = new ChoiceChips(this);
    m_statusChips->setObjectName(QStringLiteral("statusChips"));
    QStringList names;
    // The names keep the order of m_statuses, so a chip's index is also the index of its status;
    // chooseStatus relies on this.
    for (const QString& status : m_statuses) names << personalStatusName(status, AppL10n::of().kind());
    m_statusChips->setLabels(names);
    // A status outside the kind's list stays until another is chosen.
    if (const int at = int(m_statuses.indexOf(m_status)); at >= 0) m_statusChips->setSelected(at);
    connect(m_statusChips, &ChoiceChips::chosen, this, &PersonalItemFormSheet::chooseStatus);
    body()->addWidget(m_statusChips);

    m_dateTile = new DateTile(this);
    m_dateTile->setObjectName(QStringLiteral("dateTile"));
    m_dateTile->setLabel(personalDateLabel(m_kind)());
    // A special day gets no clear action because save refuses one without a date.
    if (!isEvent) m_dateTile->setClearAction([this] { setDate(std::nullopt); });
    connect(m_dateTile, &QPushButton::clicked, this, [this] {
        // Opens on the chosen day, or on today by the local calendar. The conversion matters near
        // midnight: 22:00 UTC on 5 March is already 6 March at UTC+5.
        const QDate start = m_date.value_or(Clock::nowUtc().toLocalTime().date());
        // No day coming back from the picker leaves the date as it was; only the clear action
        // empties it.
        thenOn(pickDate(this, start, QDate(1900, 1, 1), lastAllowedDate(20)), this, [this](std::optional<QDate> day) {
            if (day) setDate(*day);
        });
    });
    body()->addWidget(m_dateTile);

    if (isEvent) {
        m_yearly = new QCheckBox(t::remindYearly(), this);
        m_yearly->setObjectName(QStringLiteral("yearlySwitch"));
        // A new special day starts with the yearly reminder on; an edited one shows what was
        // stored.
        m_yearly->setChecked(m_editing ? m_editing->repeatYearly : true);
        body()->addWidget(m_yearly);
    }

    if (m_kind == PersonalKind::book) {
        m_price = new MoneyField(t::price(), this);
        m_price->setObjectName(QStringLiteral("priceField"));
        m_price->setValidator([](const QString& text) { return personalPriceError(text, AppL10n::of().kind()); });
        body()->addWidget(m_price);
    }

    m_note = new AppTextField(t::note(), this);
    m_note->setObjectName(QStringLiteral("noteField"));
    body()->addWidget(m_note);

    addSaveButton(t::save(), [this] { save(); });

    // The fields are filled only after all of them exist. Author and price are tested first
    // because only a book has them.
    if (m_editing) {
        auto* remove = new AppButton(t::remove(), this);
        remove->setObjectName(QStringLiteral("deleteButton"));
        remove->setVariant(AppButton::Variant::destructive);
        // Needs `this->`, since the local button named remove hides the method.
        remove->setAction([this] { this->remove(); });
        body()->addWidget(remove);

        m_title->setText(m_editing->title);
        if (m_author) m_author->setText(m_editing->subtitle.value_or(QString()));
        m_note->setText(m_editing->note.value_or(QString()));
        if (m_price && m_editing->amount) m_price->setValue(*m_editing->amount);
    }
    // The constructor set m_date and m_status directly, so the tile and the head are brought in
    // line with them here.
    refreshDate();
    refreshTitle();
}

// An index outside the list changes nothing.
void PersonalItemFormSheet::chooseStatus(int index) {
    if (index < 0 || index >= m_statuses.size()) return;
    m_status = m_statuses[index];
    m_statusChips->setSelected(index);
    // Choosing a birthday ticks the box again even if it was unticked before. Moving on to another
    // status leaves it as it stands, so birthday and then important keeps it ticked.
    if (m_yearly && m_status == QLatin1String("birthday")) m_yearly->setChecked(true);
    refreshTitle();
}

// Read back from the handle's first direct QLabel child, so it is the text on show; empty when
// there is no such label.
QString PersonalItemFormSheet::sheetTitle() const {
    const auto* title = m_handle->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return title ? title->text() : QString();
}

void PersonalItemFormSheet::refreshTitle() {
    // A new special day is titled by the kind of day chosen: a birthday is
    // not a "Special day".
    if (m_editing || m_kind != PersonalKind::event) return;
    m_handle->setTitle(personalStatusName(m_status, AppL10n::of().kind()));
}

// Used by both the picker and the clear action so that m_date and the tile change together. The
// day range is set by the picker, not checked here.
void PersonalItemFormSheet::setDate(const std::optional<QDate>& date) {
    m_date = date;
    refreshDate();
}

void PersonalItemFormSheet::refreshDate() {
    m_dateTile->setValue(m_date ? AppDate::day(*m_date, activeLocaleTag()) : QStringLiteral("—"));
    // Clearing is offered only when there is a date to clear and the kind can do without one.
    m_dateTile->setClearVisible(m_date.has_value() && m_kind != PersonalKind::event);
}

// The first step decides whether the form may be written, the second gathers the values and starts
// the write.
void PersonalItemFormSheet::save() {
    submit<PersonalItem>(
        [this] {
            // Field errors come first, so the message about a missing date appears only once the
            // fields pass.
            if (!AppTextField::validateAll(this)) return false;
            if (m_kind == PersonalKind::event && !m_date) {
                AppSnackbar::error(this, t::pickDate());
                return false;
            }
            return bool(m_container.read(personalControllerProvider));
        },
        [this] {
            // Amount and subtitle have no field outside books, so an edit carries over the stored
            // values instead of wiping them. An event stored with an amount keeps it after its
            // title is changed.
            NewPersonalItem values;
            // The price field's check refused any text that does not read as
            // an amount, so none here means the field was left blank.
            values.amount = m_price ? personalPriceOf(m_price->text()) : (m_editing ? m_editing->amount : std::nullopt);
            values.date = m_date;
            values.kind = m_kind;
            values.note = m_note->text();
            // Only a special day has the box; for the other kinds this is false.
            values.repeatYearly = m_yearly && m_yearly->isChecked();
            values.status = m_status;
            values.subtitle = m_author ? std::optional<QString>(m_author->text())
                                       : (m_editing ? m_editing->subtitle : std::nullopt);
            values.title = m_title->text();
            // Empty when there is no pending photo (a picked one never is).
            const QByteArray photo = m_editing || !m_photo ? QByteArray() : m_photo->pending().value_or(QByteArray());
            // The photo write may end after the sheet is gone, so the callbacks hold the container
            // and a QPointer to the window instead of `this`. The QPointer turns null if the
            // window is destroyed, and the message is then skipped.
            ProviderContainer* container = &m_container;
            QPointer<QWidget> window = this->window();
            // personalWrite gives back a function, called at once here; remove passes its own on
            // uncalled, to run after the confirmation.
            return personalWrite<PersonalItem>(m_container, [editing = m_editing, values, photo, container,
                                                             window](PersonalController& p) {
                QFuture<PersonalItem> saved = p.saveItem(editing, values);
                // Edits always leave here, because `photo` is filled only for a new item.
                if (photo.isEmpty()) return saved;
                // The item is stored by now: a failed photo is told on its own
                // and the save still succeeds, so a second Save makes no copy.
                return thenOn(saved, container, [photo, container, window](const PersonalItem& item) {
                    // Nothing waits for the photo: the item is returned right after its write is
                    // started, and a failure is handled on the side.
                    onFailedOn(saveItemPhoto(*container, item.id, photo), container, [window](const std::exception& e) {
                        // Said whole: the sheet has closed as saved, and a bare
                        // error would read as the item lost.
                        if (window) {
                            AppSnackbar::error(window, t::savedWithoutPhoto().arg(ErrorPresentation::describeError(
                                                           e, AppL10n::of().kind())));
                        }
                    });
                    return item;
                });
            })();
        });
}

// Does nothing for a new item, which has no stored row to delete.
void PersonalItemFormSheet::remove() {
    if (!m_editing) return;
    confirmThenWrite<void>(this, {t::remove(), t::removeItemAsk(), t::remove(), true},
                           personalWrite<void>(m_container, [id = m_editing->id](PersonalController& p) {
                               return p.deleteItem(id);
                           }),
                           [this] {
                               // Runs after the delete. A sheet that sits in no route has nothing
                               // to close, hence the null check.
                               if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(std::any());
                           });
}

}  // namespace borvik

#include "moc_personal_item_form_sheet.cpp"
