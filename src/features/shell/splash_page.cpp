/*
 * Lays out the mark, the name and a spinner in one column; it starts no work and does not navigate
 * away by itself.
 */
#include "features/shell/splash_page.h"

#include "features/shell/book_mark.h"
#include "l10n/texts/shell_texts.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace borvik {

SplashPage::SplashPage(QWidget* parent) : QWidget(parent) {
    markAsPage(this, QStringLiteral("splash"));
    auto* column = new QVBoxLayout(this);
    // This stretch and the equal one at the end keep the group vertically centred.
    column->addStretch(1);
    // Created without a parent: adding it to the page's layout makes the page its owner.
    auto* mark = new BookMark(64);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* name = new QLabel(QStringLiteral("Borvik"));
    name->setProperty("textStyle", QStringLiteral("headlineMedium"));
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(24);
    column->addWidget(new ProgressSpinner(20, 2.5), 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace borvik

#include "moc_splash_page.cpp"
