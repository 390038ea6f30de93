#pragma once

#include <QWidget>

namespace borvik {

// Shows its child; while loading, a scrim at 32 % covers the child, takes all
// mouse and keyboard input, and holds a card with a spinner.
class LoadingOverlay : public QWidget {
    Q_OBJECT
public:
    explicit LoadingOverlay(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_child;
    QWidget* m_cover;
    bool m_loading = false;
};

}  // namespace borvik
