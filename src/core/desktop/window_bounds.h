#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

namespace borvik {

/**
 * The window's place and size between runs, kept in "window.json" in the
 * application-support folder as {"x", "y", "w", "h"} (logical pixels, written
 * as real numbers; integers are read too).
 *
 * @code
 * WindowBounds bounds(WindowBounds::defaultFilePath());
 * if (auto saved = bounds.load()) { ... }
 * bounds.save(windowManager.bounds());
 * @endcode
 */
class WindowBounds {
public:
    static constexpr double minWidth = 1000;
    static constexpr double minHeight = 650;
    static constexpr double minCoordinate = -8000;
    static constexpr double maxCoordinate = 16000;
    // No desktop is wider or taller than this; a larger size is a damaged file.
    static constexpr double maxExtent = 24000;

    explicit WindowBounds(QString filePath) : m_filePath(std::move(filePath)) {}

    // "window.json" in the application-support folder; empty when there is none.
    static QString defaultFilePath();
    const QString& filePath() const { return m_filePath; }

    // The saved rectangle after sanitize(), or none: a missing, unreadable or
    // malformed file, a key missing or not a number all give none, as does
    // anything but a regular file of at most 4 KiB.
    std::optional<QRectF> load() const;
    // Writes the file (replacing it whole, never half-written); failures are ignored.
    void save(const QRectF& rect) const noexcept;

    // None for a position or size that is not finite, a position outside
    // -8000..16000 or a size above 24000; a size under 1000 x 650 becomes
    // 1000 x 650 at the same place.
    static std::optional<QRectF> sanitize(const QRectF& rect);

    // Whether enough of the window (its top edge, where it is dragged) lies on
    // one of the screens for the user to reach it.
    static bool isReachable(const QRectF& rect, const QList<QRect>& screens);

private:
    QString m_filePath;
};

}  // namespace borvik
