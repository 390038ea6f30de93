/*
 * Turns an exception into a centred message: icon, title, body and a shortened error text. The
 * registered factory extracts the text and passes it with the active catalogue to the constructor,
 * which stacks the labels inside a scroll area. Colours and sizes are literals here, so the labels
 * do not depend on the theme for them.
 */
#include "shared/widgets/crash_screen.h"

#include "core/errors/client_error_reporter.h"
#include "core/router/guarded_build.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/common_texts.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/page_scaffold.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>


namespace borvik {

namespace {

// Wraps greedily by measured width. At 10 px per character, a width of 100 and two lines, "cannot
// open file" first fits "cannot ope", backs up to the space at index 6 and emits "cannot"; "open
// file" needs 90 px and stays whole on the second line.
QString elideToLines(const QString& text, const QFont& font, int width, int lines) {
    // Cut at four lines: QLabel has no line limit of its own.
    const QFontMetrics metrics(font);
    QString out;
    QString rest = text.simplified();
    for (int line = 0; line < lines && !rest.isEmpty(); ++line) {
        if (line == lines - 1) {
            out += metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        int take = int(rest.size());
        while (take > 1 && metrics.horizontalAdvance(rest.left(take)) > width) --take;
        if (take < rest.size()) {
            // Back up to a space only when the line really breaks; a word with no space before the
            // cut is split where it stops fitting.
            const qsizetype space = rest.left(take).lastIndexOf(QLatin1Char(' '));
            if (space > 0) take = int(space);
        }
        out += rest.left(take).trimmed() + QLatin1Char('\n');
        rest = rest.mid(take).trimmed();
    }
    return out.trimmed();
}

QLabel* fixedLabel(const QString& text, int size, int weight, QRgb color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);  // the error text is whatever was thrown
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #%1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(color, 6, 16, QLatin1Char('0'))
                             .arg(size)
                             .arg(weight));
    return label;
}

}  // namespace

CrashScreen::CrashScreen(const QString& errorText, const AppL10n* l10n, QWidget* parent) : QWidget(parent) {
    setLayoutDirection(Qt::LeftToRight);
    // A QWidget subclass paints a stylesheet background only with this attribute; the id selector
    // below keeps that background off the children.
    setAttribute(Qt::WA_StyledBackground);
    setObjectName(QStringLiteral("crashScreen"));
    setStyleSheet(QStringLiteral("#crashScreen { background: #F7F7FB; }"));

    const QString title = l10n ? l10n->crashTitle() : texts::common::crashTitle.in(L10nKind::uz);
    const QString body = l10n ? l10n->crashBody() : texts::common::crashBody.in(L10nKind::uz);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = makeScrollBody(nullptr, this);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(0);
    layout->addStretch(1);
    auto* icon = new QLabel(column);
    icon->setPixmap(appIconPixmap(AppIcon::errorOutline, 56, QColor(0x5B4BE1)));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    layout->addSpacing(18);
    layout->addWidget(fixedLabel(title, 20, 700, 0x11142B, column));
    layout->addSpacing(10);
    layout->addWidget(fixedLabel(body, 14, 400, 0x5A5F73, column));
    layout->addSpacing(22);
    auto* error = fixedLabel(QString(), 11, 400, 0x9AA0B4, column);
    // The 11 px of the label's stylesheet is repeated here, so measuring does not depend on
    // whether the sheet has reached font() yet.
    QFont errorFont = error->font();
    errorFont.setPixelSize(11);
    error->setText(elideToLines(errorText, errorFont, 520, 4));
    error->setToolTip(errorText);
    layout->addWidget(error);
    layout->addStretch(1);
    scroll->setWidget(column);
    outer->addWidget(scroll);
}

void CrashScreen::installCrashScreen() {
    // The catalogue is read when a build fails, not at installation, so the text follows the
    // language active at that moment.
    installCrashViewFactory([](std::exception_ptr error) -> QWidget* {
        return new CrashScreen(ErrorReporter::textOf(error), &AppL10n::of());
    });
}

}  // namespace borvik

#include "moc_crash_screen.cpp"
