#include "shared/widgets/money_field.h"

#include "core/theme/app_theme.h"
#include "core/utils/money.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/money_input_formatter.h"

#include <QLabel>
#include <QValidator>

#include <functional>

namespace borvik {

namespace {

// An amount has no letters: one typed or pasted is refused at once, and the
// field says at once what form it takes (a paste refused without a word
// looks like a paste that never happened). Other slips ("-5", "12,345")
// stay as typed, and the field names them as they are typed.
// A letter refused inside a figure already typed ("12e5", a Cyrillic "б"
// struck for the comma) leaves a figure that is not the one meant ("125"):
// the field goes on naming the form until that figure is corrected (a
// character taken away), so it is never saved as a smaller amount.
class MoneyFieldLetterGuard : public QValidator {
public:
    MoneyFieldLetterGuard(QObject* parent, std::function<void()> refused)
        : QValidator(parent), m_refused(std::move(refused)) {}
    State validate(QString& input, int&) const override {
        for (const QChar ch : input) {
            if (ch.isLetter()) {
                if (!m_shown.isEmpty()) m_broken = true;
                m_refused();
                return Invalid;
            }
        }
        return Acceptable;
    }
    // The field's text of now; true when that forgets a broken figure.
    bool shown(const QString& text) {
        const bool shortened = text.size() < m_shown.size();
        m_shown = text;
        if (!m_broken || (!shortened && !text.isEmpty())) return false;
        m_broken = false;
        return true;
    }
    bool broken() const { return m_broken; }

private:
    std::function<void()> m_refused;
    QString m_shown;
    mutable bool m_broken = false;
};
}  // namespace


MoneyField::MoneyField(const QString& label, QWidget* parent)
    : AppTextField(label, parent), m_customLabel(label), m_suffix(new QLabel(m_edit)) {
    setKeyboard(Qt::ImhFormattedNumbersOnly);
    setKeyboardAction(KeyboardAction::next);
    setInputFormatters({&MoneyInputFormatter::apply});
    auto* guard = new MoneyFieldLetterGuard(m_edit, [this] { setErrorText(texts::shared::writeAmountLike()); });
    m_edit->setValidator(guard);
    setValidator({});
    // A text that is no amount in the field's form is named as it is typed,
    // not first at the save: "350,000" is not left to be taken for 350.
    connect(m_edit, &QLineEdit::textChanged, this, [this, guard](const QString& text) {
        if (guard->shown(text) && !errorText().isEmpty()) validate();
        if (errorText().isEmpty() && MoneyInputFormatter::isMisshapen(text)) validate();
    });
    QFont font = m_edit->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    m_edit->setFont(font);
    // Scoped to the edit itself: its suffix label keeps its own text style.
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { font-size: 20px; font-weight: 600; }"));
    m_suffix->setProperty("textStyle", textStyleName(TextStyleRole::bodyLarge));
    m_suffix->setProperty("tone", QStringLiteral("variant"));
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &MoneyField::retranslate);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &MoneyField::retranslate);
    retranslate();
}

void MoneyField::setValue(qint64 tiyin) { setValue(m_edit, tiyin); }

void MoneyField::setValue(QLineEdit* edit, qint64 tiyin) {
    edit->setText(Money::format(tiyin));
    edit->setCursorPosition(int(edit->text().size()));
}

std::optional<qint64> MoneyField::value() const { return MoneyInputFormatter::read(text()); }

void MoneyField::setValidator(FieldValidator rule) {
    // The field's own form comes before the caller's rule, so every money
    // field names a misshapen amount alike, whatever its rule checks.
    const auto* guard = dynamic_cast<const MoneyFieldLetterGuard*>(m_edit->validator());
    AppTextField::setValidator([guard, rule = std::move(rule)](const QString& text) -> std::optional<QString> {
        if (guard && guard->broken()) return texts::shared::writeAmountLike();
        if (std::optional<QString> shape = shapeRule(text)) return shape;
        return rule ? rule(text) : std::nullopt;
    });
}

void MoneyField::setSuffix(const QString& suffix) {
    m_customSuffix = suffix;
    retranslate();
}

std::optional<QString> MoneyField::amountRule(const QString& text) {
    if (const std::optional<QString> shape = shapeRule(text)) return shape;
    const std::optional<qint64> amount = MoneyInputFormatter::read(text);
    if (!amount) return texts::shared::enterAmount();
    if (*amount <= 0) return texts::shared::amountMustBePositive();
    return std::nullopt;
}

std::optional<QString> MoneyField::shapeRule(const QString& text) { return shapeRule(text, AppL10n::of().kind()); }

std::optional<QString> MoneyField::shapeRule(const QString& text, L10nKind kind) {
    if (MoneyInputFormatter::isTooLarge(text)) return texts::shared::amountTooLarge.in(kind);
    if (MoneyInputFormatter::isMisshapen(text)) return texts::shared::writeAmountLike.in(kind);
    return std::nullopt;
}

std::optional<QString> MoneyField::tooLargeRule(const QString& text) {
    if (MoneyInputFormatter::isTooLarge(text)) return texts::shared::amountTooLarge();
    return std::nullopt;
}

void MoneyField::retranslate() {
    if (m_customLabel.isEmpty()) setLabel(texts::shared::amountLabel());
    m_suffix->setText(m_customSuffix.isEmpty() ? texts::shared::currencySuffix() : m_customSuffix);
    m_suffix->adjustSize();
    setPrefixIcon(appIconOf(AppIcon::payments, AppTheme::current().colors.onSurfaceVariant));
    placeSuffix();
}

void MoneyField::resizeEvent(QResizeEvent* event) {
    AppTextField::resizeEvent(event);
    placeSuffix();
}

void MoneyField::placeSuffix() {
    const int gap = 16;
    m_edit->setTextMargins(0, 0, m_suffix->width() + gap / 2, 0);
    m_suffix->move(m_edit->width() - m_suffix->width() - gap, (m_edit->height() - m_suffix->height()) / 2);
}

}  // namespace borvik

#include "moc_money_field.cpp"
