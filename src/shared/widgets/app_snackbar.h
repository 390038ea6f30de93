#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace borvik {

// A floating message bar at the bottom of the overlay host of `anchor`. A new
// message replaces the visible one at once; messages never queue.
// @code
//   AppSnackbar::error(this, ErrorPresentation::describeError(error, AppL10n::of().kind()));
// @endcode
class AppSnackbar : public QWidget {
    Q_OBJECT
public:
    enum class Tone { error, success, info };

    // 6 s, error colours, error-outline icon.
    static AppSnackbar* error(QWidget* anchor, const QString& text);
    // 3 s, check-circle icon.
    static AppSnackbar* success(QWidget* anchor, const QString& text);
    // 3 s, info icon.
    static AppSnackbar* info(QWidget* anchor, const QString& text);
    // Nothing happens without an anchor (no message host); returns null then.
    static AppSnackbar* show(QWidget* anchor, Tone tone, const QString& text);

    // The bar shown on the host of `anchor`, if any.
    static AppSnackbar* visibleOn(QWidget* anchor);

    Tone tone() const { return m_tone; }
    QString text() const { return m_text; }
    int durationMs() const { return m_durationMs; }
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppSnackbar(QWidget* host, Tone tone, const QString& text);
    void place();

    QPointer<QWidget> m_host;
    Tone m_tone;
    QString m_text;
    int m_durationMs;
    QTimer m_timer;
};

}  // namespace borvik
