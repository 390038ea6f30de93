#pragma once

#include <QFuture>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QPropertyAnimation;
class QVariantAnimation;

namespace borvik {

class AppButton;

namespace onboarding_internal {
class Pager;
class PageDots;
}  // namespace onboarding_internal

// The three introductory pages of the first run. Leaving them sets the
// onboarding-seen flag and goes on to "register" (Skip, Get started) or
// "login" (I have an account).
class OnboardingScreen : public QWidget {
    Q_OBJECT
public:
    // Sets the onboarding-seen flag (OnboardingSeenController::markSeen).
    using MarkSeen = std::function<QFuture<void>()>;
    using Navigate = std::function<void(const QString& routeName)>;
    using ReportError = std::function<void(const std::exception_ptr&)>;

    OnboardingScreen(MarkSeen markSeen, Navigate navigate, ReportError reportError = {}, QWidget* parent = nullptr);

    static constexpr int kPageCount = 3;
    int currentPage() const;
    // What the buttons do, for the keyboard and for tests.
    void next();
    void skip();
    void haveAccount();
    // Jumps without animation, as a finished swipe does.
    void showPage(int index);

    AppButton* mainButton() const { return m_main; }

private:
    void finish(const QString& routeName);
    void retranslate();
    void pageChanged(int index);

    MarkSeen m_markSeen;
    Navigate m_navigate;
    ReportError m_reportError;
    onboarding_internal::Pager* m_pager;
    onboarding_internal::PageDots* m_dots;
    AppButton* m_skip;
    AppButton* m_main;
    AppButton* m_account;
    bool m_finishing = false;
};

}  // namespace borvik
