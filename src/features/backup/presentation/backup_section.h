#pragma once

#include <QFrame>
#include <QWidget>

#include <exception>

class QLabel;

namespace borvik {

class ProviderContainer;

// A row of the "Data" block: icon, title and an optional subtitle; a click
// anywhere on it runs its action.
class BackupTile : public QFrame {
    Q_OBJECT
public:
    BackupTile(QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    void setIcon(const QPixmap& icon);
    QString title() const;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
};

// The owner's "Data" block of Settings: make a backup, restore one. Shows
// nothing for anyone else.
// @code
//   list->addWidget(new BackupSection(container));
// @endcode
class BackupSection : public QWidget {
    Q_OBJECT
public:
    explicit BackupSection(ProviderContainer& container, QWidget* parent = nullptr);

    BackupTile* backupTile() const { return m_backup; }
    BackupTile* restoreTile() const { return m_restore; }

    void startBackup();
    void startRestore();

private:
    void refreshVisibility();
    void retranslate();
    void showFailure(const std::exception_ptr& error);
    // The keyboard back on the row the work began on, once it is over.
    void returnKeyboardTo(QWidget* row);
    void confirmAndRestore(const QByteArray& bytes, const QString& password, const QDateTime& createdAt);

    ProviderContainer& m_container;
    QLabel* m_title;
    BackupTile* m_backup;
    BackupTile* m_restore;
};

}  // namespace borvik
