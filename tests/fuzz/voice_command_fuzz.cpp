// Feeds arbitrary text to the voice phrase parser and the customer matcher:
// a phrase comes from a microphone or a keyboard and must never crash, hang
// or overflow them.
#include "features/voice/voice_command.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QHash<QString, QString> names = {
        {QStringLiteral("a"), QStringLiteral("Zarvon Orzanov")},
        {QStringLiteral("b"), QStringLiteral("Zarvonbek")},
        {QStringLiteral("c"), QString::fromUtf8("Толвек")},
    };
    if (const auto command = borvik::parseVoiceCommand(text)) {
        (void)command->displayName();
        (void)command->dueDate(QDateTime(QDate(2024, 1, 31), QTime(12, 0)));
        (void)borvik::newCustomerName(*command);
        if (command->name) {
            (void)borvik::matchCustomer(*command->name, names);
            (void)borvik::closestCustomers(*command->name, names);
        }
    }
    (void)borvik::matchCustomer(text, names);
    (void)borvik::closestCustomers(text, names);
    return 0;
}
