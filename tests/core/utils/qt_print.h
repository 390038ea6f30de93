#pragma once

#include <QDate>
#include <QString>

#include <ostream>

// Readable QString and QDate values in failed expectations.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QDate& day, std::ostream* os) {
    *os << day.toString(Qt::ISODate).toStdString();
}
