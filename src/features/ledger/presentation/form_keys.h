#pragma once

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <functional>

namespace borvik {

// Ctrl+Enter saves a form from any of its fields (Enter moves field by field,
// and saves from the last one).
inline void installSaveKeys(QWidget* form, std::function<void()> save) {
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(keys, form);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, form, save);
    }
}

}  // namespace borvik
