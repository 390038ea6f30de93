/*
 * Shows the introductory pages, which the user swipes or steps through, and leaves them once the
 * seen flag is written. The pager holds a whole current page and a fractional scroll position; a
 * change of page goes through its callback to the screen, which moves the dots and relabels the
 * main button. The buttons that leave all end in one routine, which writes the flag first and
 * navigates only if that succeeded. A language or theme change fills in the texts and icons again.
 */
#include "features/onboarding/presentation/onboarding_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/onboarding_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/page_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <array>

namespace borvik {

namespace onboarding_internal {

// Holds the addresses of the texts and not their strings, so a page can ask for the words again
// after the language changes.
struct PageSpec {
    AppIcon icon;
    const L10nText* title;
    const L10nText* body;
};

// The entries and kPageCount must change together: an entry left out would still compile and leave
// null text pointers, which refresh() calls through.
const std::array<PageSpec, OnboardingScreen::kPageCount> kPages = {{
    {AppIcon::menuBook, &texts::onboarding::page1Title, &texts::onboarding::page1Body},
    {AppIcon::wifiOff, &texts::onboarding::page2Title, &texts::onboarding::page2Body},
    {AppIcon::notificationsActive, &texts::onboarding::page3Title, &texts::onboarding::page3Body},
}};

// One page: a centred column of icon, title and body.
class Page : public QWidget {
public:
    Page(const PageSpec& spec, QWidget* parent) : QWidget(parent), m_spec(spec) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(40, 0, 40, 0);
        auto* column = new QWidget(this);
        // A readable measure on a wide window.
        column->setMaximumWidth(560);
        column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_icon = new QLabel(column);
        m_icon->setAlignment(Qt::AlignCenter);
        m_title = new QLabel(column);
        m_title->setProperty("textStyle", textStyleName(TextStyleRole::headlineSmall));
        m_title->setStyleSheet(QStringLiteral("font-weight: 700;"));
        m_title->setAlignment(Qt::AlignCenter);
        m_title->setWordWrap(true);
        m_body = new QLabel(column);
        m_body->setProperty("textStyle", textStyleName(TextStyleRole::bodyLarge));
        m_body->setProperty("tone", QStringLiteral("variant"));
        m_body->setTextFormat(Qt::RichText);
        m_body->setAlignment(Qt::AlignCenter);
        m_body->setWordWrap(true);
        layout->addWidget(m_icon);
        layout->addSpacing(32);
        layout->addWidget(m_title);
        layout->addSpacing(16);
        layout->addWidget(m_body);
        auto* centred = new QHBoxLayout;
        centred->addStretch(1);
        // A stretch of 100 against 1 on either side gives the column nearly all the width until it
        // reaches its maximum; the sides then share the rest. At 1000 wide the margins leave 920,
        // so the column takes 560 and each side 180.
        centred->addWidget(column, 100);
        centred->addStretch(1);
        outer->addStretch(1);
        outer->addLayout(centred);
        outer->addStretch(1);
        refresh();
    }

    // The icon is a pixmap painted in the primary colour of the moment, so a theme change needs a
    // new one. The body is escaped because the label reads it as rich text, where an ampersand or
    // angle bracket in the wording would count as markup.
    void refresh() {
        m_icon->setPixmap(appIconPixmap(m_spec.icon, 96, AppTheme::current().colors.primary));
        m_title->setText((*m_spec.title)());
        // Line height 1.5 x the size needs rich text in a QLabel.
        m_body->setText(QStringLiteral("<p style=\"line-height:150%\">%1</p>").arg((*m_spec.body)().toHtmlEscaped()));
    }

private:
    PageSpec m_spec;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_body;
};

// Pages side by side; a drag with the mouse swipes between them.
class Pager : public QWidget {
public:
    explicit Pager(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { setPosition(v.toReal()); });
    }

    void addPage(QWidget* page) {
        page->setParent(this);
        m_pages.append(page);
        layoutPages();
    }
    const QList<QWidget*>& pages() const { return m_pages; }
    int current() const { return m_current; }

    // The target becomes current before the slide begins, so the dots and the main button change
    // at its start and a second step made during the slide counts from the new page. The slide
    // sets out from wherever a drag or an earlier slide left the position. The index is clamped: a
    // swipe back on page 0 asks for -1 and settles at 0.
    void animateTo(int index, int durationMs) {
        index = qBound(0, index, int(m_pages.size()) - 1);
        setCurrent(index);
        // start() does nothing on an animation that is running, so it is stopped first.
        m_animation.stop();
        m_animation.setDuration(durationMs);
        m_animation.setStartValue(m_position);
        m_animation.setEndValue(qreal(index));
        m_animation.start();
    }
    void jumpTo(int index) {
        // A slide still running would overwrite the position at its next step.
        m_animation.stop();
        index = qBound(0, index, int(m_pages.size()) - 1);
        setCurrent(index);
        setPosition(index);
    }

    std::function<void(int)> onCurrentChanged;

protected:
    void resizeEvent(QResizeEvent*) override { layoutPages(); }
    void mousePressEvent(QMouseEvent* e) override {
        // Holds a running slide under the pointer. m_current already names that slide's target, so
        // a release without movement goes on to it.
        m_animation.stop();
        m_dragStartX = e->position().x();
        m_dragStartPosition = m_position;
        m_dragging = true;
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!m_dragging || width() <= 0) return;
        const qreal moved = (m_dragStartX - e->position().x()) / width();
        setPosition(qBound<qreal>(0, m_dragStartPosition + moved, m_pages.size() - 1));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_dragging) return;
        m_dragging = false;
        const qreal moved = width() > 0 ? (m_dragStartX - e->position().x()) / width() : 0;
        // Dragging moves only the position, so this is still the page that was current at the
        // press. At a width of 400, a pointer going from 300 to 200 gives 0.25 and turns to the
        // next page; one going from 300 to 240 gives 0.15 and slides back.
        int target = m_current;
        // A fifth of the width is enough to turn the page.
        if (moved > 0.2) target = m_current + 1;
        else if (moved < -0.2) target = m_current - 1;
        animateTo(target, 250);
    }

private:
    void setCurrent(int index) {
        if (index == m_current) return;
        m_current = index;
        if (onCurrentChanged) onCurrentChanged(index);
    }
    void setPosition(qreal position) {
        m_position = position;
        layoutPages();
    }
    // The position is measured in pages: at 0.5 and a width of 400, page 0 sits at -200, page 1 at
    // 200 and page 2 at 600.
    void layoutPages() {
        for (int i = 0; i < m_pages.size(); ++i) {
            m_pages[i]->setGeometry(qRound((i - m_position) * width()), 0, width(), height());
        }
    }

    QList<QWidget*> m_pages;
    int m_current = 0;
    qreal m_position = 0;
    QVariantAnimation m_animation;
    bool m_dragging = false;
    qreal m_dragStartX = 0;
    qreal m_dragStartPosition = 0;
};

// The page dots: the current one 24 x 8 in primary, the others 8 x 8 in
// outline variant; size and colour move over 200 ms.
class PageDots : public QWidget {
public:
    explicit PageDots(int count, QWidget* parent) : QWidget(parent), m_count(count) {
        setFixedHeight(8);
        // Room for the whole row: one dot of 24, the others of 8, and a gap of 8 for each, so
        // three dots need 40 + 24 = 64.
        setMinimumWidth(count * 16 + 16);
        m_animation.setDuration(200);
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toReal();
            update();
        });
    }
    void setCurrent(int index) {
        if (index == m_to) return;
        m_from = m_to;
        m_to = index;
        m_progress = 0;
        m_animation.stop();
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorScheme& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        auto widthOf = [](bool on) { return on ? 24.0 : 8.0; };
        auto mix = [](const QColor& a, const QColor& b, qreal t) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t);
        };
        QList<qreal> widths;
        qreal total = 0;
        for (int i = 0; i < m_count; ++i) {
            // The dot being left shrinks while the new one grows: at progress 0.25 they measure 20
            // and 12. The two add up to 32 throughout, so the total stays the same and the centred
            // row does not shift during the move.
            const qreal w = widthOf(i == m_from) + (widthOf(i == m_to) - widthOf(i == m_from)) * m_progress;
            widths.append(w);
            total += w + 8;
        }
        // The total counts a gap after the last dot too, and half a gap here evens that out: at a
        // width of 64 the first dot starts at 4 and the last ends at 60.
        qreal x = (width() - total) / 2 + 4;
        for (int i = 0; i < m_count; ++i) {
            const QColor from = i == m_from ? c.primary : c.outlineVariant;
            const QColor to = i == m_to ? c.primary : c.outlineVariant;
            p.setBrush(mix(from, to, m_progress));
            p.drawRoundedRect(QRectF(x, 0, widths[i], 8), 4, 4);
            x += widths[i] + 8;
        }
    }

private:
    int m_count;
    int m_from = 0;
    int m_to = 0;
    qreal m_progress = 1;
    QVariantAnimation m_animation;
};

}  // namespace onboarding_internal

using namespace onboarding_internal;

OnboardingScreen::OnboardingScreen(MarkSeen markSeen, Navigate navigate, ReportError reportError, QWidget* parent)
    : QWidget(parent),
      m_markSeen(std::move(markSeen)),
      m_navigate(std::move(navigate)),
      m_reportError(std::move(reportError)) {
    QVBoxLayout* layout = setUpPage(this, {}, QMargins(0, 8, 0, 0));

    m_skip = new AppButton(QString(), this);
    m_skip->setVariant(AppButton::Variant::text);
    m_skip->setAction([this] { skip(); });
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 0, 8, 0);
    top->addStretch(1);
    top->addWidget(m_skip);
    layout->addLayout(top);

    m_pager = new Pager(this);
    m_pager->setObjectName(QStringLiteral("onboardingPager"));
    for (const PageSpec& spec : kPages) m_pager->addPage(new Page(spec, m_pager));
    // pageChanged uses the dots and buttons made further down. Adding pages reports no change, so
    // it does not run before they exist; keep any jump to a page out of the constructor until
    // then.
    m_pager->onCurrentChanged = [this](int index) { pageChanged(index); };
    layout->addWidget(m_pager, 1);

    m_dots = new PageDots(kPageCount, this);
    layout->addWidget(m_dots, 0, Qt::AlignHCenter);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(32, 24, 32, 16);
    buttons->setSpacing(8);
    m_main = new AppButton(QString(), this);
    m_main->setFullWidth(true);
    m_main->setAction([this] { next(); });
    m_account = new AppButton(QString(), this);
    m_account->setVariant(AppButton::Variant::text);
    m_account->setFullWidth(true);
    m_account->setAction([this] { haveAccount(); });
    auto* buttonColumn = new QWidget(this);
    buttonColumn->setMaximumWidth(480);
    buttonColumn->setLayout(buttons);
    buttons->addWidget(m_main);
    buttons->addWidget(m_account);
    layout->addWidget(buttonColumn, 0, Qt::AlignHCenter);
    buttonColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A widget added with an alignment gets the width of its size hint and not the whole row, so
    // this minimum keeps the buttons from shrinking to their labels.
    buttonColumn->setMinimumWidth(360);
    // The keyboard starts on the main button, so Enter goes on from the first page.
    setFocusProxy(m_main);

    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &OnboardingScreen::retranslate);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &OnboardingScreen::retranslate);
    retranslate();
}

int OnboardingScreen::currentPage() const { return m_pager->current(); }

void OnboardingScreen::next() {
    if (currentPage() < kPageCount - 1) {
        m_pager->animateTo(currentPage() + 1, 250);
    } else {
        finish(QStringLiteral("register"));
    }
}

void OnboardingScreen::skip() { finish(QStringLiteral("register")); }
void OnboardingScreen::haveAccount() { finish(QStringLiteral("login")); }
void OnboardingScreen::showPage(int index) { m_pager->jumpTo(index); }

void OnboardingScreen::pageChanged(int index) {
    m_dots->setCurrent(index);
    retranslate();
}

void OnboardingScreen::retranslate() {
    m_skip->setLabel(texts::onboarding::skip());
    m_main->setLabel(currentPage() == kPageCount - 1 ? texts::onboarding::getStarted() : texts::onboarding::next());
    m_account->setLabel(texts::onboarding::haveAccount());
    // The cast holds because the constructor adds nothing but Page objects to the pager.
    for (QWidget* page : m_pager->pages()) static_cast<Page*>(page)->refresh();
    m_dots->update();
}

// The guard drops a second press while the write is under way, so two quick clicks cannot write
// the flag or navigate twice. Without a write callback nothing happens.
void OnboardingScreen::finish(const QString& routeName) {
    if (m_finishing || !m_markSeen) return;
    m_finishing = true;
    QFuture<void> written;
    // A throw before there is a future becomes a failed future, so it reaches the same handler as
    // a write that fails later.
    try {
        written = m_markSeen();
    } catch (...) {
        written = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    // Bound to the screen: nothing navigates once it is gone.
    thenOn(written, this, [this, routeName](QFuture<void> done) {
        // Cleared on success and failure alike, so the buttons work again after a failed write.
        m_finishing = false;
        try {
            // The future has already ended, so this does not block; it is here to rethrow the
            // write's failure.
            done.waitForFinished();
        } catch (...) {
            // The flag is not stored: the user stays here, and the next start
            // shows the introduction again.
            if (m_reportError) m_reportError(std::current_exception());
            return;
        }
        if (m_navigate) m_navigate(routeName);
    });
}

}  // namespace borvik

#include "moc_onboarding_screen.cpp"
