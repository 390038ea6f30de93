/*
 * Makes the field shared by the PIN entries, so the digit and length limits are the same for all
 * of them.
 */
#include "features/security/presentation/pin_field.h"

#include <QRegularExpressionValidator>

namespace borvik {

AppTextField* makePinField(const QString& label, QWidget* parent) {
    auto* field = new AppTextField(label, parent);
    field->setObscured(true);
    field->setMaxLength(6);
    field->setKeyboard(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData);
    QLineEdit* edit = field->lineEdit();
    // The pattern also matches empty text; the line edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), edit));
    // U+2022, the bullet.
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;"));
    return field;
}

}  // namespace borvik
