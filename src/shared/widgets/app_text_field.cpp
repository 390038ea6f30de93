#include "shared/widgets/app_text_field.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/overlay_route.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace borvik {

AppTextField::AppTextField(const QString& label, QWidget* parent) : QWidget(parent), m_edit(new QLineEdit(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setProperty("textStyle", textStyleName(TextStyleRole::labelLarge));
    m_label->setVisible(!label.isEmpty());
    m_label->setBuddy(m_edit);
    m_footnote = new QLabel(this);
    m_footnote->setTextFormat(Qt::PlainText);  // validator texts may quote the input
    m_footnote->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_footnote->setWordWrap(true);
    m_footnote->hide();
    layout->addWidget(m_label);
    layout->addWidget(m_edit);
    layout->addWidget(m_footnote);

    connect(m_edit, &QLineEdit::textEdited, this, &AppTextField::applyFormatters);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        Q_EMIT submitted(m_edit->text());
        if (m_keyboardAction == KeyboardAction::next) focusNextField();
    });
    // A field that showed an error re-checks itself as the user corrects it.
    connect(m_edit, &QLineEdit::textChanged, this, [this] {
        if (!m_error.isEmpty()) validate();
    });
    setFocusProxy(m_edit);
}

void AppTextField::setText(const QString& text) { m_edit->setText(text); }

void AppTextField::setLabel(const QString& label) {
    m_label->setText(label);
    m_label->setVisible(!label.isEmpty());
}

void AppTextField::setHint(const QString& hint) { m_edit->setPlaceholderText(hint); }

void AppTextField::setHelpText(const QString& help) {
    m_help = help;
    refreshFootnote();
}

void AppTextField::setObscured(bool obscured) {
    m_edit->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

void AppTextField::setKeyboard(Qt::InputMethodHints hints) { m_edit->setInputMethodHints(hints); }

void AppTextField::setPrefixIcon(const QIcon& icon) {
    if (m_prefix) {
        m_prefix->setIcon(icon);
        return;
    }
    m_prefix = m_edit->addAction(icon, QLineEdit::LeadingPosition);
}

void AppTextField::setSuffixAction(QAction* action) { m_edit->addAction(action, QLineEdit::TrailingPosition); }

void AppTextField::setMaxLength(int maxLength) {
    m_edit->setMaxLength(maxLength > 0 ? maxLength : 32767);
}

void AppTextField::applyFormatters(const QString& edited) {
    if (m_formatters.empty()) return;
    TextEditResult result{edited, m_edit->cursorPosition()};
    for (const InputFormatter& format : m_formatters) result = format(result.text, result.cursor);
    if (result.text != edited) m_edit->setText(result.text);
    m_edit->setCursorPosition(result.cursor);
}

void AppTextField::focusNextField() {
    // A field on a sheet or a dialog moves within it: the chain runs on
    // through the page beneath and the route itself, where Enter does nothing.
    const OverlayRoute* route = OverlayRoute::of(this);
    const auto takes = [&](QWidget* w) {
        return (!route || route->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
               w->isVisibleTo(window());
    };
    // On a sheet, the next place to type below this one first: a button
    // between two fields (a preset, a chip) would take the next Enter as a
    // press and undo what was typed. The sheet's widgets run together in the
    // chain, so leaving them means there is no field below.
    for (QWidget* w = m_edit->nextInFocusChain(); route && w && w != m_edit; w = w->nextInFocusChain()) {
        if (!route->isAncestorOf(w)) break;
        if (takes(w) && (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                         qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // The last field of a form sheet: Enter saves, or goes to Save where
    // only the button saves. A button between (a line's remove button) must
    // never be the next thing Enter presses.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<FormSheet*>(w); sheet && sheet->enterFromLastField()) return;
    }
    for (QWidget* w = m_edit->nextInFocusChain(); w && w != m_edit; w = w->nextInFocusChain()) {
        if (takes(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool AppTextField::validate() {
    const std::optional<QString> error =
        m_validator ? m_validator(m_edit->text()) : std::optional<QString>();
    setErrorText(error.value_or(QString()));
    return !error;
}

bool AppTextField::validateAll(QWidget* root) {
    bool valid = true;
    for (AppTextField* field : root->findChildren<AppTextField*>()) {
        // Fields the user cannot see or change (a hidden section) do not block the form.
        if (field->isEnabled() && field->isVisibleTo(root)) valid = field->validate() && valid;
    }
    return valid;
}

void AppTextField::setErrorText(const QString& error) {
    if (error == m_error) return;
    m_error = error;
    m_edit->setProperty("error", !error.isEmpty());
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
    refreshFootnote();
}

void AppTextField::refreshFootnote() {
    const bool error = !m_error.isEmpty();
    m_footnote->setText(error ? m_error : m_help);
    m_footnote->setProperty("tone", error ? QStringLiteral("error") : QString());
    m_footnote->style()->unpolish(m_footnote);
    m_footnote->style()->polish(m_footnote);
    m_footnote->setVisible(!m_footnote->text().isEmpty());
}

void AppTextField::takeAutofocusNow() {
    m_focusedOnce = true;
    m_edit->setFocus(Qt::OtherFocusReason);
}

void AppTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_autofocus && !m_focusedOnce) {
        m_focusedOnce = true;
        // After the route that shows the field has taken the focus itself.
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(Qt::OtherFocusReason); });
    }
}

}  // namespace borvik

#include "moc_app_text_field.cpp"
