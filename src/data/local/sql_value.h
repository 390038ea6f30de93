#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <concepts>
#include <optional>
#include <variant>
#include <vector>

namespace borvik {

/// Instants are stored as whole seconds since the Unix epoch; the fraction of
/// a second is dropped (towards zero), so a value read back compares equal to
/// what any other writer of the same second stored.
qint64 instantToSeconds(const QDateTime& instant);
/// Reads stored seconds back as a UTC instant.
QDateTime instantFromSeconds(qint64 seconds);

/// One value bound to or read from SQL: NULL, integer, real, text or blob.
/// Booleans bind as 0 or 1 and instants as seconds, as the tables store them.
class SqlValue {
public:
    using Storage = std::variant<std::monostate, qint64, double, QString, QByteArray>;

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(bool value) : m_value(qint64(value ? 1 : 0)) {}
    template <std::integral I>
        requires(!std::same_as<I, bool> && !std::same_as<I, char>)
    SqlValue(I value) : m_value(qint64(value)) {}
    SqlValue(double value) : m_value(value) {}
    SqlValue(const QString& value) : m_value(value) {}
    SqlValue(QString&& value) : m_value(std::move(value)) {}
    SqlValue(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    SqlValue(const QByteArray& blob) : m_value(blob) {}
    SqlValue(const QDateTime& instant);
    template <class T>
    SqlValue(const std::optional<T>& value) {
        if (value) *this = SqlValue(*value);
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isInteger() const { return std::holds_alternative<qint64>(m_value); }
    bool isReal() const { return std::holds_alternative<double>(m_value); }
    bool isText() const { return std::holds_alternative<QString>(m_value); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(m_value); }

    /// Conversions follow SQLite's own: text of a number reads as that number.
    qint64 toInteger() const;
    double toReal() const;
    QString toText() const;
    QByteArray toBlob() const;

    const Storage& storage() const { return m_value; }
    bool operator==(const SqlValue&) const = default;

    /// SQL-like text for messages and debugging (NULL, 12, 'text').
    QString debugText() const;

private:
    Storage m_value;
};

using SqlParams = std::vector<SqlValue>;

} // namespace borvik
