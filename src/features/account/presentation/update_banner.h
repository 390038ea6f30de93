#pragma once

#include <QWidget>

class QLabel;

namespace borvik {

class ProviderContainer;

// The Profile page's offer of a newer build: hidden while the check runs and
// when there is nothing newer; otherwise a card with the version and the
// notes ("Tap to download" without), whose click opens the download page.
class UpdateBanner : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBanner(ProviderContainer& container, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // Runs the click.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    ProviderContainer& m_container;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QString m_url;
};

}  // namespace borvik
