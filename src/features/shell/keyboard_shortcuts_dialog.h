#pragma once

#include <QFuture>
#include <QWidget>

#include <optional>

namespace borvik {

// The keys of the whole program, listed: the shell's shortcuts and the keys
// of every form and page. Closed with Escape or its button.
class KeyboardShortcutsDialog : public QWidget {
    Q_OBJECT
public:
    static QFuture<std::optional<bool>> show(QWidget* anchor);
    // The lines shown: the keys, then what they do.
    static QList<std::pair<QString, QString>> lines();

private:
    KeyboardShortcutsDialog();
};

}  // namespace borvik
