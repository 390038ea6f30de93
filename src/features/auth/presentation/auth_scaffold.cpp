/*
 * Builds the frame around an auth form: a column of limited width, centred in a scrolling page,
 * with the loading overlay around all of it. The caller passes in a finished form, which becomes a
 * child of the column. The title and subtitle stay empty until setTitles, which can be called
 * again when the language changes.
 */
#include "features/auth/presentation/auth_scaffold.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/loading_overlay.h"
#include "shared/widgets/page_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

AuthScaffold::AuthScaffold(QWidget* form, QWidget* parent) : QWidget(parent) {
    markAsPage(this);

    auto* content = new QWidget;
    content->setProperty("page", true);
    auto* column = new QWidget(content);
    column->setMaximumWidth(420);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* mark = new QLabel(column);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(appIconPixmap(AppIcon::menuBook, 56, AppTheme::current().colors.primary));
    auto* product = new QLabel(QStringLiteral("Borvik"), column);
    product->setProperty("textStyle", textStyleName(TextStyleRole::headlineMedium));
    product->setStyleSheet(QStringLiteral("font-weight: 700;"));
    product->setAlignment(Qt::AlignCenter);
    m_title = new QLabel(column);
    m_title->setObjectName(QStringLiteral("authTitle"));
    m_title->setProperty("textStyle", textStyleName(TextStyleRole::titleLarge));
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle = new QLabel(column);
    m_subtitle->setProperty("textStyle", textStyleName(TextStyleRole::bodyMedium));
    m_subtitle->setProperty("tone", QStringLiteral("variant"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    // Without wrapping, a long subtitle would ask for one line wider than the column may be.
    m_subtitle->setWordWrap(true);

    layout->addWidget(mark);
    layout->addSpacing(12);
    layout->addWidget(product);
    layout->addSpacing(24);
    layout->addWidget(m_title);
    layout->addSpacing(6);
    layout->addWidget(m_subtitle);
    layout->addSpacing(28);
    // The layout reparents the form to the column, so from here on it is destroyed with the
    // scaffold.
    layout->addWidget(form);

    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The 100 to 1 stretch gives the column nearly all the width until its maximum stops it. In a
    // content width of 1000 the margins leave 952, the column takes 420 and about 266 stays free
    // on each side.
    centred->addWidget(column, 100);
    centred->addStretch(1);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 32, 24, 32);
    // Equal stretches above and below centre the column when there is spare height, and shrink to
    // nothing when there is none.
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);

    m_overlay = new LoadingOverlay(makeScrollBody(content), this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_overlay);
}

void AuthScaffold::setTitles(const QString& title, const QString& subtitle) {
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

void AuthScaffold::setLoading(bool loading) { m_overlay->setLoading(loading); }

bool AuthScaffold::isLoading() const { return m_overlay->isLoading(); }

}  // namespace borvik

#include "moc_auth_scaffold.cpp"
