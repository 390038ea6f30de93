#pragma once

#include "shared/widgets/nav_icons.h"

#include <QAbstractButton>

namespace borvik {

// One destination in the shell's navigation: the icon (filled when selected)
// and the label, drawn in the theme's colours. `Stacked` puts the label under
// the icon (bottom bar, rail); `Row` puts it beside (sidebar). Only the
// keyboard focuses it (Tab), and then it shows a ring.
class NavButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { Stacked, Row };

    NavButton(NavIcon icon, Style style, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter goes where Space does: the destination the keyboard is on.
    void keyPressEvent(QKeyEvent* event) override;

private:
    NavIcon m_icon;
    Style m_style;
    bool m_selected = false;
};

}  // namespace borvik
