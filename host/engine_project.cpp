/*
 * Turns the process's arguments into UTF-8 for the app's entry point, decoding and cutting each
 * one by itself.
 */
#include "engine_project.h"

#include <QStringDecoder>

namespace borvik {

namespace {

constexpr qsizetype kMaxArgumentUnits = 32767;

QByteArray toUtf8Argument(const char* raw) {
    // Stateless, so a multi-byte character broken off at the end counts as an error instead of
    // waiting for more input.
    QStringDecoder decode(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    QString text = decode(QByteArrayView(raw));
    if (decode.hasError()) {
        return {};
    }
    if (text.size() > kMaxArgumentUnits) {
        text.truncate(kMaxArgumentUnits);
        if (text.back().isHighSurrogate()) {
            // Half a character is not text: the cut one goes whole.
            text.chop(1);
        }
    }
    return text.toUtf8();
}

} // namespace

QList<QByteArray> commandLineArguments(int argc, const char* const* argv) {
    QList<QByteArray> arguments;
    if (!argv) {
        return arguments;
    }
    // Starts past the program name; a null entry still takes its place, as an empty string.
    for (int i = 1; i < argc; ++i) {
        arguments.append(argv[i] ? toUtf8Argument(argv[i]) : QByteArray());
    }
    return arguments;
}

} // namespace borvik
