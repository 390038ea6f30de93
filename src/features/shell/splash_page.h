#pragma once

#include <QWidget>

namespace borvik {

// The page of "/splash" while the session is restored: the product name with
// a book mark and a small progress indicator.
class SplashPage : public QWidget {
    Q_OBJECT
public:
    explicit SplashPage(QWidget* parent = nullptr);
};

}  // namespace borvik
