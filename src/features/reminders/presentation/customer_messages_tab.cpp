/*
 * Shows the messages sent to one customer and lets the user write a new one. The tab listens to
 * the customer's message log, and render() turns its state into one of four views: error, loading,
 * empty or the list. MessageLogModel holds the entries, and MessageLogDelegate paints them
 * straight from the model's entry() rather than through data() roles. A change of language goes
 * through render() as well.
 */
#include "features/reminders/presentation/customer_messages_tab.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "features/reminders/presentation/message_sheet.h"
#include "features/reminders/reminder_labels.h"
#include "features/reminders/reminder_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/screen_widgets.h"

#include <QEvent>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::reminders;
using TS = TextStyleRole;

namespace {

class MessageLogDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The same for each row, as the list's uniform item sizes require. The two text lines painted
    // below take 8 to 30 and 30 to 50 of these 60 pixels, so a change to one needs the other.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(240, 60); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = qobject_cast<const MessageLogModel*>(index.model());
        // The delegate works only directly on a MessageLogModel; behind a proxy model the cast
        // gives null and the row stays unpainted.
        if (!model) return;
        const MessageLogEntry& entry = model->entry(index.row());
        painter->save();
        paintRowBackground(painter, option);
        const ColorScheme& c = AppTheme::current().colors;
        const QRect r = option.rect.adjusted(16, 0, -16, 0);
        const AppIcon icon = entry.channel == MessageChannel::copy ? AppIcon::description : AppIcon::notificationsActive;
        RowPaint::badge(painter, QPointF(r.left() + 16, r.center().y()), 16, c.secondaryContainer, int(icon),
                        c.onSecondaryContainer);
        const int left = r.left() + 44;
        // Line feeds and runs of blanks become single blanks, so a message of several lines fits
        // the row's one line.
        const QString body = entry.body.simplified();
        RowPaint::text(painter, QRect(left, r.top() + 8, r.right() - left, 22), body, RowPaint::font(int(TS::bodyMedium)),
                       c.onSurface, Qt::AlignLeft);
        // The words are made while painting, so a repaint after a change of language shows the new
        // ones without touching the entries.
        const QString sub = messageChannelName(entry.channel, AppL10n::of().kind()) + QStringLiteral(" · ") +
                            AppDate::dayTimeLabel(entry.sentAt, activeLocaleTag());
        RowPaint::text(painter, QRect(left, r.top() + 30, r.right() - left, 20), sub, RowPaint::font(int(TS::bodySmall)),
                       c.onSurfaceVariant, Qt::AlignLeft);
        // Drawn on the whole row, not on the inset `r`, so the line reaches both edges of the
        // list.
        painter->setPen(QPen(c.outlineVariant, 1));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

}  // namespace

void MessageLogModel::setEntries(const QList<MessageLogEntry>& entries) {
    // The whole list is replaced, so views drop their current row and selection with each new
    // value.
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

// A flat list: a row has no children, so a valid parent gives 0.
int MessageLogModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_entries.size()); }

QVariant MessageLogModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size()) return {};
    // Screen readers get the body as it was written, line feeds included; only the painting
    // simplifies it.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_entries[index.row()].body;
    return {};
}

CustomerMessagesTab::CustomerMessagesTab(ProviderContainer& container, const QString& customerId, QWidget* parent)
    : QWidget(parent), m_container(container), m_customerId(customerId), m_model(new MessageLogModel(this)) {
    setObjectName(QStringLiteral("customerMessagesTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    m_message = new AppButton(t::messageAction(), this);
    m_message->setObjectName(QStringLiteral("messageButton"));
    m_message->setVariant(AppButton::Variant::outlined);
    m_message->setAction([this] { openMessage(); });
    auto* top = new QHBoxLayout;
    top->setContentsMargins(16, 0, 16, 8);
    top->addWidget(m_message);
    top->addStretch(1);
    layout->addLayout(top);

    m_list = new QListView(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new MessageLogDelegate(m_list));
    // Lets the view measure one row and use its size for the rest of a long log.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_area = new AsyncArea(m_list, this);
    layout->addWidget(m_area, 1);

    m_container.listen(messageLogProvider(m_customerId), this, [this] { render(); });
    // Shows the state the log is in now, without waiting for a change.
    render();
}

void CustomerMessagesTab::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_message->setLabel(t::messageAction());
        render();
    }
    QWidget::changeEvent(event);
}

void CustomerMessagesTab::render() {
    const auto& state = m_container.read(messageLogProvider(m_customerId))->state();
    // An error takes the page only when there is nothing to show: a failed reload keeps the
    // messages read before.
    if (state.hasError() && !state.hasValue()) return m_area->showError(state.error());
    if (!state.hasValue()) return m_area->showLoading();
    m_model->setEntries(*state.value());
    if (m_model->rowCount() == 0) {
        m_area->showEmpty(new EmptyState(AppIcon::notificationsActive, t::noMessages()));
    } else {
        m_area->showContent();
    }
}

void CustomerMessagesTab::openMessage() {
    const auto& customer = m_container.read(customerByIdProvider(m_customerId))->state().value();
    // Two levels: no value while the customer is not read, and a value holding nothing when there
    // is no such customer. No sheet opens in either case.
    if (!customer || !customer->has_value()) return;
    // Without a debt the message names what the customer owes in all.
    const auto& detail = m_container.read(customerDetailProvider(m_customerId))->state().value();
    // The amount is 0 while the customer's detail has no value.
    MessageSheet::show(this, m_container, **customer, std::nullopt, detail ? detail->balance : 0);
}

}  // namespace borvik

#include "moc_customer_messages_tab.cpp"
