#pragma once

#include <QWidget>

class QLabel;

namespace borvik {

class LoadingOverlay;

// The frame the sign-in and registration pages share: a centred column at
// most 420 px wide that scrolls (book mark, "Borvik", title, subtitle, form),
// covered by the loading overlay while the loading flag is set.
class AuthScaffold : public QWidget {
    Q_OBJECT
public:
    AuthScaffold(QWidget* form, QWidget* parent = nullptr);

    void setTitles(const QString& title, const QString& subtitle);
    void setLoading(bool loading);
    bool isLoading() const;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    LoadingOverlay* m_overlay;
};

}  // namespace borvik
