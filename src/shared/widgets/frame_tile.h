#pragma once

#include "shared/widgets/frame_icons.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;

namespace borvik {

// One row of the Settings, More and Security lists: an icon, a title, an
// optional subtitle, an optional trailing control, and a chevron for rows
// that open something. A row with an action is a button: click, Enter or
// Space runs it.
class FrameTile : public QWidget {
    Q_OBJECT
public:
    enum class Tone { normal, error };

    FrameTile(std::optional<FrameIcon> icon, const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // The subtitle in `color` (a warning, an inactive account); invalid: the theme's.
    void setSubtitleColor(const QColor& color);
    void setTrailing(QWidget* trailing);
    // A widget in the icon's place (an avatar).
    void setLeading(QWidget* leading);
    void setChevron(bool chevron);
    bool hasChevron() const { return m_chevron; }
    void setTone(Tone tone);
    // The icon's colour from the current theme; the default is the muted one.
    void setIconTint(std::function<QColor()> tint);
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(m_action); }
    // Runs the action, as a click does.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshIcons();

    std::optional<FrameIcon> m_icon;
    QLabel* m_iconLabel;
    QLabel* m_title;
    QLabel* m_subtitle;
    QLabel* m_chevronLabel;
    QHBoxLayout* m_row;
    QWidget* m_trailing = nullptr;
    bool m_chevron = false;
    bool m_hover = false;
    Tone m_tone = Tone::normal;
    std::function<void()> m_action;
    std::function<QColor()> m_tint;
};

// A thin horizontal line between groups of rows.
QWidget* makeFrameDivider(QWidget* parent = nullptr);
// A small heading above a group of rows.
QLabel* makeFrameHeading(const QString& text, QWidget* parent = nullptr);

}  // namespace borvik
