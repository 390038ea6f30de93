/*
 * Converts between Qt values and what a SQL column holds. Instants become whole seconds on the way
 * in, and on the way out a stored value is turned into the type the caller asks for, with NULL
 * read as zero or as an empty text or blob.
 */
#include "data/local/sql_value.h"

#include <QTimeZone>

namespace borvik {

// 1999 ms gives 1, and -1500 ms gives -1, not -2.
qint64 instantToSeconds(const QDateTime& instant) {
    // Integer division truncates towards zero, also before 1970.
    return instant.toMSecsSinceEpoch() / 1000;
}

QDateTime instantFromSeconds(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// An invalid instant leaves the storage untouched, so it binds as NULL.
SqlValue::SqlValue(const QDateTime& instant) {
    if (instant.isValid()) m_value = instantToSeconds(instant);
}

namespace {

/// A number read the way SQLite reads one: text of a number is that number.
template <class N>
N numberOf(const SqlValue::Storage& storage) {
    return std::visit(
        [](const auto& v) -> N {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, qint64> || std::is_same_v<V, double>) {
                return N(v);
            } else if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, QByteArray>) {
                // The parse result is not checked, so text such as "abc" reads as 0. A blob is
                // parsed as if its bytes were text.
                if constexpr (std::is_same_v<N, double>) return v.trimmed().toDouble();
                else return v.trimmed().toLongLong();
            } else {
                return N(0);
            }
        },
        storage);
}

} // namespace

qint64 SqlValue::toInteger() const { return numberOf<qint64>(m_value); }

double SqlValue::toReal() const { return numberOf<double>(m_value); }

// Seventeen significant digits are enough for a double to survive the trip through text unchanged.
QString SqlValue::toText() const {
    return std::visit(
        [](const auto& v) -> QString {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, qint64>) return QString::number(v);
            else if constexpr (std::is_same_v<V, double>) return QString::number(v, 'g', 17);
            else if constexpr (std::is_same_v<V, QString>) return v;
            else if constexpr (std::is_same_v<V, QByteArray>) return QString::fromUtf8(v);
            else return QString();
        },
        m_value);
}

// A blob comes back byte for byte; other kinds go through their text, so the integer 12 gives the
// two bytes of "12".
QByteArray SqlValue::toBlob() const {
    if (const auto* blob = std::get_if<QByteArray>(&m_value)) return *blob;
    return toText().toUtf8();
}

QString SqlValue::debugText() const {
    if (isNull()) return QStringLiteral("NULL");
    if (isText()) return QLatin1Char('\'') + toText() + QLatin1Char('\'');
    if (isBlob()) return QStringLiteral("x'%1'").arg(QString::fromLatin1(toBlob().toHex()));
    return toText();
}

} // namespace borvik
