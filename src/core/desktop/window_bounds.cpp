#include "core/desktop/window_bounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

#include <cmath>

namespace borvik {

namespace {

// The strip along the window's top that must be on a screen: wide and tall
// enough to grab with the mouse.
constexpr int reachableWidth = 120;
constexpr int reachableHeight = 40;

// The file the program writes is about 60 bytes; anything much larger was not
// written by it.
constexpr qint64 maxFileSize = 4096;

std::optional<double> numberAt(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    return it->get<double>();
}

}  // namespace

QString WindowBounds::defaultFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/window.json");
}

std::optional<QRectF> WindowBounds::load() const {
    try {
        // Regular files only: a link to a device never ends (all memory goes
        // to reading it) and a FIFO blocks start-up until someone writes to it.
        if (m_filePath.isEmpty() || !QFileInfo(m_filePath).isFile()) {
            return std::nullopt;
        }
        QFile file(m_filePath);
        if (!file.open(QIODevice::ReadOnly) || file.isSequential()) {
            return std::nullopt;
        }
        const QByteArray bytes = file.read(maxFileSize + 1);
        if (bytes.size() > maxFileSize) {
            return std::nullopt;
        }
        const auto json = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (!json.is_object()) {
            return std::nullopt;
        }
        const auto x = numberAt(json, "x");
        const auto y = numberAt(json, "y");
        const auto w = numberAt(json, "w");
        const auto h = numberAt(json, "h");
        if (!x || !y || !w || !h) {
            return std::nullopt;
        }
        return sanitize(QRectF(*x, *y, *w, *h));
    } catch (...) {
        return std::nullopt;
    }
}

void WindowBounds::save(const QRectF& rect) const noexcept {
    try {
        if (m_filePath.isEmpty()) {
            return;
        }
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        nlohmann::ordered_json json;
        json["x"] = rect.left();
        json["y"] = rect.top();
        json["w"] = rect.width();
        json["h"] = rect.height();
        const std::string text = json.dump();
        QSaveFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        file.write(text.data(), static_cast<qint64>(text.size()));
        file.commit();
    } catch (...) {
        // A lost save only means the next start opens at the default place.
    }
}

std::optional<QRectF> WindowBounds::sanitize(const QRectF& rect) {
    const double left = rect.left();
    const double top = rect.top();
    const double width = rect.width();
    const double height = rect.height();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height)) {
        return std::nullopt;
    }
    if (width > maxExtent || height > maxExtent) {
        return std::nullopt;
    }
    QRectF result = rect;
    if (width < minWidth || height < minHeight) {
        result = QRectF(left, top, minWidth, minHeight);
    }
    if (left < minCoordinate || left > maxCoordinate || top < minCoordinate || top > maxCoordinate) {
        return std::nullopt;
    }
    return result;
}

bool WindowBounds::isReachable(const QRectF& rect, const QList<QRect>& screens) {
    const QRect topStrip = QRectF(rect.left(), rect.top(), rect.width(), reachableHeight).toAlignedRect();
    for (const QRect& screen : screens) {
        const QRect overlap = screen.intersected(topStrip);
        if (overlap.width() >= reachableWidth && overlap.height() >= reachableHeight) {
            return true;
        }
    }
    return false;
}

}  // namespace borvik
