/*
 * Checks that AppL10n::setActive makes a LanguageChange event reach a widget nested in a shown
 * window. Listener counts these events, and the test waits for the nested count to rise.
 */
#include "l10n/app_l10n.h"

#include <QEvent>
#include <QWidget>

#include "widget_test_support.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

// Screens that prefer Qt's own hook retranslate in changeEvent.
class Listener : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) ++changes;
        QWidget::changeEvent(event);
    }
};

TEST(LiveLanguage, aLanguageSwitchReachesNestedWidgetsThroughLanguageChange) {
    Listener top;
    auto* nested = new Listener(new QWidget(&top));
    top.show();
    testing::settle();
    // Events sent while the window was being shown must not count as the switch.
    const int before = nested->changes;
    AppL10n::setActive(L10nKind::ru);
    ASSERT_TRUE(testing::waitUntil([&] { return nested->changes > before; }));
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
