/*
 * Shows a small overlay dialog holding one time field and hands the chosen time back as a future.
 * pickTime creates the dialog and gives it to OverlayRoute, which owns the answer. The OK button
 * and the Enter key both end in finish(), while Cancel dismisses the route without a time.
 */
#include "shared/widgets/time_picker.h"

#include "l10n/texts/dates_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/overlay_route.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace borvik {

namespace {

class TimePickerDialog : public QWidget {
public:
    explicit TimePickerDialog(const QTime& initial) {
        setObjectName(QStringLiteral("timePicker"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 16);
        layout->setSpacing(16);
        m_edit = new QTimeEdit(initial, this);
        m_edit->setObjectName(QStringLiteral("timeEdit"));
        m_edit->setDisplayFormat(QStringLiteral("HH:mm"));
        m_edit->setAlignment(Qt::AlignCenter);
        QFont font = m_edit->font();
        font.setPixelSize(28);
        m_edit->setFont(font);
        layout->addWidget(m_edit);
        auto* buttons = new QHBoxLayout;
        auto* cancel = new AppButton(texts::shared::cancel(), this);
        cancel->setVariant(AppButton::Variant::text);
        // The route is looked up at the click, because the dialog is not yet inside one while this
        // constructor runs.
        cancel->setAction([this] {
            if (OverlayRoute* route = OverlayRoute::of(this)) route->dismiss();
        });
        auto* ok = new AppButton(texts::dates::ok(), this);
        ok->setObjectName(QStringLiteral("timeOk"));
        ok->setAction([this] { finish(); });
        buttons->addStretch(1);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        // Focus given to the dialog itself lands in the time field.
        setFocusProxy(m_edit);
        setFixedWidth(300);
    }

    void finish() {
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(m_edit->time());
    }

protected:
    // The time field interprets its text on Enter and then ignores the key, so the press travels
    // up to here with time() already current.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return finish();
        QWidget::keyPressEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        m_edit->setFocus(Qt::OtherFocusReason);
    }

private:
    QTimeEdit* m_edit;
};

}  // namespace

QFuture<std::optional<QTime>> pickTime(QWidget* anchor, const QTime& initial) {
    // A null or invalid time opens at 09:00, while 18:30 opens as 18:30.
    return OverlayRoute::present<QTime>(anchor, new TimePickerDialog(initial.isValid() ? initial : QTime(9, 0)),
                                        OverlayRoute::Kind::dialog);
}

}  // namespace borvik
