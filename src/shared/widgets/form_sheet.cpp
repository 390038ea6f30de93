/*
 * Puts a sheet's content in a scrolling column that follows the keyboard, runs its save and guards
 * typed text on the way out. The button, Ctrl+Enter and Enter in the last field share one save
 * callback; when that calls submit, the sheet turns busy and ends in succeed or fail. Escape and
 * the route's own dismiss request meet in dismissAsking, which closes at once or asks first. The
 * route is looked up at each use, so a sheet that sits on none still works and just has nothing to
 * close.
 */
#include "shared/widgets/form_sheet.h"

#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/enter_presses_button.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace borvik {

namespace {

// The drag bar at the top of a sheet: 36 x 4, radius 2, outline variant.
class DragBar : public QWidget {
public:
    explicit DragBar(QWidget* parent) : QWidget(parent) { setFixedSize(36, 4); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::current().colors.outlineVariant);
        // A radius of 2 on a bar 4 high makes both ends half circles.
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

}  // namespace

QVBoxLayout* FormSheet::fill(QWidget* sheet) {
    auto* frame = new FormSheet(sheet);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    return frame->body();
}

FormSheet::FormSheet(QWidget* parent) : QScrollArea(parent) {
    // The fields take the keyboard (Tab scrolls to each); the sheet itself
    // would be a stop that shows no focus. Escape still reaches it from them.
    setFocusPolicy(Qt::NoFocus);
    // The content takes the viewport's width, so long texts wrap instead of running off sideways,
    // where no scroll bar would reach them.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(this);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(20, 12, 20, 24);
    m_body->setSpacing(16);
    setWidget(content);
    // A form that grows (a goods line, a schedule) asks the sheet to grow.
    content->installEventFilter(this);
    // The language is read when an error is described, not here, so a switch while the sheet is
    // open is respected.
    m_describe = [](const std::exception_ptr& error) {
        return ErrorPresentation::describeError(error, AppL10n::of().kind());
    };
    // Wherever the keyboard goes inside the sheet (Enter to the next field,
    // a new goods line, Tab), the sheet scrolls to show it.
    m_focusWatch = FocusWatch(this, [this](QWidget*, QWidget* now) {
        if (now && widget() && widget()->isAncestorOf(now)) revealFocused(now);
    });
}

void FormSheet::revealFocused(QWidget* focused) {
    // A field is shown whole, its label above and its error line below.
    QWidget* target = focused;
    // The focused widget may be the editor inside an AppTextField; its direct parent is then the
    // thing to show.
    if (auto* field = qobject_cast<AppTextField*>(focused->parentWidget())) target = field;
    ensureWidgetVisible(target, 0, 16);
    // A line just added has its place only once the layout has run.
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(target)] {
        // By the time this runs the target may be deleted, hidden or out of focus. Without the
        // focus test a late call would pull the sheet back to a field the user has already left.
        if (target && target->isVisible() && (target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()))) {
            ensureWidgetVisible(target, 0, 16);
        }
    });
}

QSize FormSheet::sizeHint() const {
    const QWidget* content = widget();
    if (!content) return QScrollArea::sizeHint();
    const QSize inner = content->sizeHint();
    const QMargins frame = contentsMargins();
    // The body's padding is already part of the content's hint, so just the scroll area's own
    // margins are added: a content of 400 x 520 inside margins of 1 gives 402 x 522.
    return {inner.width() + frame.left() + frame.right(), inner.height() + frame.top() + frame.bottom()};
}

bool FormSheet::eventFilter(QObject* watched, QEvent* event) {
    // updateGeometry makes the layout around the sheet ask sizeHint again; without it the sheet
    // would keep its old height and scroll.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

// Call this after the rest of the body is filled: the button and the stretch below it go to the
// end of the column, and a widget added later would land under both.
AppButton* FormSheet::addSaveButton(const QString& label, std::function<void()> save, SaveKeys keys) {
    auto* button = new AppButton(label, this);
    button->setObjectName(QStringLiteral("saveButton"));
    button->setFullWidth(true);
    button->setAction(save);
    m_saveButton = button;
    m_save = save;
    m_saveKeys = keys;
    m_body->addWidget(button);
    m_body->addStretch(1);
    if (keys == SaveKeys::ctrlEnter) {
        button->setToolTip(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText));
        // Qt counts the main Enter key and the one on the number pad as two keys, so each needs
        // its own shortcut.
        for (const QKeySequence& sequence :
             {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(sequence, this);
            // Limits the shortcut to focus inside this sheet, so it does not fire for a page or
            // another sheet in the same window.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, save);
        }
    }
    return button;
}

bool FormSheet::enterFromLastField() {
    // isVisibleTo asks whether the button is hidden within the sheet, whatever the state of the
    // sheet itself on screen.
    if (!m_saveButton || !m_saveButton->isEnabled() || !m_saveButton->isVisibleTo(this)) return false;
    focusWithRing(m_saveButton);
    if (m_saveKeys == SaveKeys::ctrlEnter && m_save) m_save();
    return true;
}

bool FormSheet::hasTypedInput() const {
    if (m_saved) return false;
    const QList<AppTextField*> fields = findChildren<AppTextField*>();
    return std::any_of(fields.begin(), fields.end(), [](const AppTextField* field) {
        // Both tests must hold: text in a field not typed into does not count, and neither do
        // typed blanks, since "  " trims to nothing.
        return field->typedInto() && !field->text().trimmed().isEmpty();
    });
}

void FormSheet::dismissAsking() {
    OverlayRoute* route = OverlayRoute::of(this);
    if (!route) return;
    if (!hasTypedInput()) {
        route->dismiss();
        return;
    }
    // The question is answered later, so a second Escape can arrive while it is open; the flag
    // keeps one dialog at a time.
    if (m_asking) return;
    m_asking = true;
    namespace s = texts::shared;
    thenOn(ConfirmDialog::show(this, s::discardTitle(), s::discardMessage(), s::discard(), true), this,
           [this](bool discard) {
               m_asking = false;
               // The route is looked up anew because the sheet may have left it while the question
               // stood open.
               if (OverlayRoute* open = OverlayRoute::of(this); discard && open) open->dismiss();
           });
}

void FormSheet::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Escape on the scrim and a click beside the sheet drop typed text as
    // surely as Escape in a field: they ask the same question.
    if (OverlayRoute* route = OverlayRoute::of(this)) {
        // Set on show, because a sheet built first and presented afterwards has no route in its
        // constructor. The request is held by the route and may outlast the sheet, hence the
        // guarded pointer and the plain dismiss.
        route->setDismissRequest([sheet = QPointer<FormSheet>(this), route] {
            if (sheet) sheet->dismissAsking();
            else route->dismiss();
        });
    }
}

void FormSheet::setBusy(bool busy) {
    m_busy = busy;
    if (m_saveButton) m_saveButton->setLoading(busy);
}

void FormSheet::succeed(std::any saved) {
    // Set before anything else runs: a listener of saved() that calls submit again is turned away,
    // and hasTypedInput here no longer reports text to lose.
    m_saved = true;
    setBusy(false);
    // The parameter hides the signal of the same name, so the call needs this->.
    Q_EMIT this->saved();
    if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(std::move(saved));
}

void FormSheet::fail(const std::exception_ptr& error) {
    // m_saved stays false, so the user can correct the input and submit again.
    setBusy(false);
    AppSnackbar::error(this, m_describe(error));
}

void FormSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismissAsking();
        // Accepting ends the key here; otherwise it would travel on to the parent widgets.
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

SheetHandle::SheetHandle(const QString& title, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new DragBar(this), 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);  // often a customer's name
    m_title->setProperty("textStyle", textStyleName(TextStyleRole::titleLarge));
    m_title->setWordWrap(true);
    // The title takes the spare width and wraps, while the trailing element keeps its own size.
    row->addWidget(m_title, 1);
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    layout->addLayout(row);
}

void SheetHandle::setTitle(const QString& title) { m_title->setText(title); }

DetailField::DetailField(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->setSpacing(0);
    // Values are records users typed (names, notes): never markup.
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    // One fixed width lines up the values of rows stacked in a sheet; a longer label wraps.
    m_label->setFixedWidth(130);
    m_label->setWordWrap(true);
    m_value = new QLabel(value, this);
    m_value->setTextFormat(Qt::PlainText);
    m_value->setProperty("textStyle", textStyleName(TextStyleRole::bodyMedium));
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Top alignment keeps the label beside the first line of a value that wraps.
    layout->addWidget(m_label, 0, Qt::AlignTop);
    layout->addWidget(m_value, 1, Qt::AlignTop);
}

void DetailField::setTexts(const QString& label, const QString& value) {
    m_label->setText(label);
    m_value->setText(value);
}

}  // namespace borvik

#include "moc_form_sheet.cpp"
