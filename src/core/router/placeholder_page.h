#pragma once

#include <QWidget>

class QLabel;

namespace borvik {

// The page of a route whose screen is not built yet: the screen's title.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(QString routeName, QWidget* parent = nullptr);

    // The screen's title in the active language; the product name when unknown.
    static QString titleFor(const QString& routeName);

private:
    void retranslate();

    QString m_routeName;
    QLabel* m_title;
};

}  // namespace borvik
