/*
 * Pins the text a user reads for each kind of failure, in English, Russian and Uzbek.
 * describeError takes either a std::exception or a std::exception_ptr, picks a message by the
 * exception's type and in some types by its service code, and falls back on a general sentence for
 * what it doesn't know. The expected sentences are written out in full, so a change of wording in
 * the app has to be made here as well.
 */
#include "core/errors/error_presentation.h"
#include "core/utils/app_date.h"

#include <QException>

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"

using namespace borvik;

namespace {

// Goes through the overload for a caught exception; the tables below use the one for
// std::exception_ptr.
QString en(const std::exception& e) {
    return ErrorPresentation::describeError(e, L10nKind::en);
}

// Type and code decide together. INVALID_CREDENTIALS means a wrong password in an
// UnauthorizedException, but in a ForbiddenException the same code gives the expired session text.
// USER_INACTIVE reads the same in both types. A NotFoundException without a code is shown as a
// server error, unlike the ledger's CustomerNotFoundException further down.
TEST(DescribeError, mapsTransportKindsByStatusAndCode) {
    EXPECT_EQ(en(NetworkException()), QStringLiteral("Couldn't connect to the internet. Check your connection."));
    EXPECT_EQ(en(TimeoutException()), QStringLiteral("The server didn't respond. Try again later."));
    EXPECT_EQ(en(UnauthorizedException(QStringLiteral("INVALID_CREDENTIALS"))),
              QStringLiteral("Wrong phone number or password."));
    EXPECT_EQ(en(UnauthorizedException(QStringLiteral("TOKEN_EXPIRED"))),
              QStringLiteral("Your session has expired. Please log in again."));
    EXPECT_EQ(en(UnauthorizedException()), QStringLiteral("Your session has expired. Please log in again."));
    EXPECT_EQ(en(ForbiddenException(QStringLiteral("INVALID_CREDENTIALS"))),
              QStringLiteral("Your session has expired. Please log in again."));
    // A seller refused an owner's call is told why, not sent to sign in again.
    EXPECT_EQ(en(ForbiddenException(QStringLiteral("OWNER_ONLY"))), QStringLiteral("Only the shop owner can do this."));
    // A deactivated seller is told so at sign-in (403) and at a renewal (401),
    // in each language.
    for (const std::exception_ptr& inactive : {std::make_exception_ptr(ForbiddenException(QStringLiteral("USER_INACTIVE"))),
                                               std::make_exception_ptr(UnauthorizedException(QStringLiteral("USER_INACTIVE")))}) {
        EXPECT_EQ(ErrorPresentation::describeError(inactive, L10nKind::en),
                  QStringLiteral("This account has been deactivated. Ask the shop owner to activate it."));
        EXPECT_EQ(ErrorPresentation::describeError(inactive, L10nKind::ru),
                  QStringLiteral("Этот аккаунт отключён. Попросите владельца магазина включить его."));
        EXPECT_EQ(ErrorPresentation::describeError(inactive, L10nKind::uz),
                  QStringLiteral("Bu akkaunt o'chirib qo'yilgan. Do'kon egasidan uni faollashtirishni so'rang."));
    }
    EXPECT_EQ(en(NotFoundException()), QStringLiteral("A server error occurred."));
    EXPECT_EQ(en(ServerException()), QStringLiteral("A server error occurred."));
    EXPECT_EQ(en(TooManyRequestsException()), QStringLiteral("Too many attempts. Wait a minute and try again."));
    EXPECT_EQ(en(UnknownException({}, "cancelled")), QStringLiteral("An unexpected error occurred."));
}

// The order of choice is a known phone code, then the first field error, then the general
// sentence. The same two field errors therefore give "Telefon band" without a code and the phone
// sentence with CUSTOMER_PHONE_EXISTS.
TEST(DescribeError, validationGivesTheServicesFirstFieldErrorUnlessThePhoneCodeWins) {
    // The phone entry stands first although "name" sorts before it, so a container ordered by key
    // would make the next check fail.
    const ValidationException::FieldErrors two{{QStringLiteral("phone"), QStringLiteral("Telefon band")},
                                               {QStringLiteral("name"), QStringLiteral("Ism qisqa")}};
    // Russian is asked for, yet the field error comes back in Uzbek: the service's text is shown
    // as it came, untranslated.
    EXPECT_EQ(ErrorPresentation::describeError(ValidationException({}, nullptr, two), L10nKind::ru),
              QStringLiteral("Telefon band"));
    EXPECT_EQ(en(ValidationException(QStringLiteral("CUSTOMER_PHONE_EXISTS"), nullptr, two)),
              QStringLiteral("This phone number is already registered."));
    EXPECT_EQ(en(ValidationException(QStringLiteral("PHONE_ALREADY_EXISTS"))),
              QStringLiteral("This phone number is already registered."));
    EXPECT_EQ(en(ValidationException()), QStringLiteral("An unexpected error occurred."));
}

TEST(DescribeError, ledgerKindsInThreeLanguages) {
    struct Case {
        std::exception_ptr error;
        const char* uz;
        const char* ru;
        const char* en;
    };
    // The last two rows are foreign errors. The wording of the runtime_error, "disk I/O error",
    // must not reach the user, and the thrown int 42 has no std::exception base, so a handler for
    // that base alone would miss it.
    const Case cases[] = {
        {std::make_exception_ptr(CustomerPhoneExistsException()), "Bu telefon raqamli mijoz allaqachon bor.",
         "Клиент с этим номером уже есть.", "A customer with this phone number already exists."},
        {std::make_exception_ptr(DebtHasPaymentsException()),
         "Bu qarzga to'lov biriktirilgan \u2014 bekor qilib bo'lmaydi.",
         "К этому долгу привязан платёж \u2014 отменить нельзя.",
         "A payment is linked to this debt \u2014 it can't be cancelled."},
        {std::make_exception_ptr(DebtAmountLockedException()),
         "To'lov biriktirilgan qarzning summasini o'zgartirib bo'lmaydi.",
         "Нельзя изменить сумму долга, к которому привязан платёж.",
         "You can't change the amount of a debt that has payments linked to it."},
        {std::make_exception_ptr(DebtAlreadyCancelledException()), "Qarz allaqachon bekor qilingan.",
         "Долг уже отменён.", "This debt has already been cancelled."},
        {std::make_exception_ptr(CustomerNotFoundException()), "Mijoz topilmadi.", "Клиент не найден.",
         "Customer not found."},
        {std::make_exception_ptr(AmountTooLargeException()), "Summa juda katta: uni yozib bo'lmaydi.",
         "Слишком большая сумма: её нельзя записать.", "The amount is too large to be recorded."},
        {std::make_exception_ptr(AmountAboveLimitException()),
         "Summa yoki miqdor juda katta: summa ko'pi bilan 10 000 000 000 000 bo'lishi mumkin.",
         "Слишком большая сумма или количество: сумма может быть не больше 10 000 000 000 000.",
         "The amount or quantity is too large: an amount can be at most 10 000 000 000 000."},
        {std::make_exception_ptr(RecordNotFoundException()), "Topilmadi: u o'chirilgan, balki boshqa qurilmada.",
         "Не найдено: запись удалена, возможно на другом устройстве.",
         "Not found: it was deleted, perhaps on another device."},
        {std::make_exception_ptr(std::runtime_error("disk I/O error")), "Kutilmagan xatolik yuz berdi.",
         "Непредвиденная ошибка.", "An unexpected error occurred."},
        {std::make_exception_ptr(42), "Kutilmagan xatolik yuz berdi.", "Непредвиденная ошибка.",
         "An unexpected error occurred."},
    };
    // A failed check prints both texts, and the expected one identifies the row, so the cases
    // carry no name.
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorPresentation::describeError(c.error, L10nKind::uz), QString::fromUtf8(c.uz));
        EXPECT_EQ(ErrorPresentation::describeError(c.error, L10nKind::ru), QString::fromUtf8(c.ru));
        EXPECT_EQ(ErrorPresentation::describeError(c.error, L10nKind::en), QString::fromUtf8(c.en));
    }
}

// Whatever parseDay throws for a bad key must derive from std::exception, or it would escape the
// catch below and fail the test.
TEST(DescribeError, aDayKeyFormatErrorIsUnexpected) {
    try {
        parseDay(QStringLiteral("not-a-day"));
        // Reached if nothing was thrown. FAIL() records the failure and returns from the test; by
        // default it throws nothing, so the catch doesn't swallow it.
        FAIL() << "parseDay accepted a bad key";
    } catch (const std::exception& e) {
        EXPECT_EQ(en(e), QStringLiteral("An unexpected error occurred."));
    }
}

// Qt wraps an exception that isn't a QException in QUnhandledException when it crosses a future.
// describeError has to look at the exception inside, or this cancelled debt would read as an
// unexpected error.
TEST(DescribeError, unwrapsTheCauseAFutureWrapped) {
    const QUnhandledException wrapped(std::make_exception_ptr(DebtAlreadyCancelledException()));
    EXPECT_EQ(ErrorPresentation::describeError(wrapped, L10nKind::ru), QStringLiteral("Долг уже отменён."));
}

// The text form is the enum's name, a dot and the value's name. The last check starts from an
// exception and takes its messageKey(), which ties that exception to its key as well.
TEST(ErrorMessageText, isPrefixedName) {
    EXPECT_EQ(toString(ErrorMessage::invalidCredentials), QStringLiteral("ErrorMessage.invalidCredentials"));
    EXPECT_EQ(toString(ErrorMessage::customerNotFound), QStringLiteral("ErrorMessage.customerNotFound"));
    EXPECT_EQ(toString(ErrorMessage::recordNotFound), QStringLiteral("ErrorMessage.recordNotFound"));
    EXPECT_EQ(toString(RecordNotFoundException().messageKey()), QStringLiteral("ErrorMessage.recordNotFound"));
}

}  // namespace
