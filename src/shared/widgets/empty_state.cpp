#include "shared/widgets/empty_state.h"

#include "core/theme/app_theme.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

EmptyState::EmptyState(AppIcon icon, const QString& title, const QString& message, const QString& actionLabel,
                       std::function<void()> action, QWidget* parent)
    : QWidget(parent), m_icon(icon) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    auto* column = new QWidget(this);
    column->setMaximumWidth(480 - 64);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_iconLabel = new QLabel(column);
    m_iconLabel->setFixedSize(64, 64);
    // Error panels show failure texts that may quote outside data: never markup.
    m_title = new QLabel(title, column);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setProperty("textStyle", textStyleName(TextStyleRole::titleMedium));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_message = new QLabel(message, column);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setProperty("textStyle", textStyleName(TextStyleRole::bodyMedium));
    m_message->setProperty("tone", QStringLiteral("variant"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    layout->addWidget(m_iconLabel, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    layout->addWidget(m_title);
    layout->addSpacing(8);
    layout->addWidget(m_message);
    m_message->setVisible(!message.isEmpty());
    m_actionGap = new QWidget(column);
    m_actionGap->setFixedHeight(24);
    layout->addWidget(m_actionGap);
    if (action) {
        m_button = new AppButton(actionLabel, column);
        m_button->setAction(std::move(action));
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    const bool showButton = m_button && !actionLabel.isEmpty();
    m_actionGap->setVisible(showButton);
    if (m_button) m_button->setVisible(showButton);

    // Centred by stretches, not by alignment: an aligned column is laid out
    // at its hinted width while the box reckons wrapped heights for the whole
    // width, and a message of three lines came out a line short, clipped at
    // both ends. In a row the column's height is reckoned at its own width.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 1000);
    row->addStretch(1);
    outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &EmptyState::refreshIcon);
    refreshIcon();
}

EmptyState* EmptyState::error(const QString& message, QWidget* parent) {
    return new EmptyState(AppIcon::errorOutline, texts::shared::errorTitle(), message, {}, {}, parent);
}

void EmptyState::setTexts(const QString& title, const QString& message, const QString& actionLabel) {
    m_title->setText(title);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    if (m_button) {
        m_button->setLabel(actionLabel);
        m_button->setVisible(!actionLabel.isEmpty());
        m_actionGap->setVisible(!actionLabel.isEmpty());
    }
}

void EmptyState::refreshIcon() {
    m_iconLabel->setPixmap(appIconPixmap(m_icon, 64, AppTheme::current().colors.outline));
}

}  // namespace borvik

#include "moc_empty_state.cpp"
