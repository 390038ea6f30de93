#pragma once

#include <QApplication>
#include <QWidget>

#include <functional>

namespace borvik {

// Follows where the keyboard goes for as long as its owner is whole.
//
// QApplication::focusChanged is also sent while a widget is being torn down:
// ~QWidget clears the focus of each child it deletes, and by then the
// owner's own destructor has run, so a handler connected with the owner as
// its context would be called on a half-destroyed object. Held as a member,
// the watch is cut when the owner's members go, before ~QWidget begins.
class FocusWatch {
public:
    FocusWatch() = default;
    FocusWatch(QObject* context, std::function<void(QWidget* old, QWidget* now)> handler)
        : m_link(QObject::connect(qApp, &QApplication::focusChanged, context, std::move(handler))) {}
    FocusWatch(const FocusWatch&) = delete;
    FocusWatch& operator=(const FocusWatch&) = delete;
    FocusWatch& operator=(FocusWatch&& other) noexcept {
        if (this != &other) {
            QObject::disconnect(m_link);
            m_link = std::move(other.m_link);
            other.m_link = {};
        }
        return *this;
    }
    ~FocusWatch() { QObject::disconnect(m_link); }

private:
    QMetaObject::Connection m_link;
};

}  // namespace borvik
