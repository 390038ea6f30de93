#pragma once

#include <QWidget>

namespace borvik {

// The product's book mark, painted in the primary colour of the current
// theme, square of the given side.
class BookMark : public QWidget {
public:
    explicit BookMark(int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_side;
};

}  // namespace borvik
