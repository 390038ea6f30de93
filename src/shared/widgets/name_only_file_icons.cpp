#include "shared/widgets/name_only_file_icons.h"

#include "l10n/texts/dialogs_texts.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QHeaderView>
#include <QTreeView>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace borvik {
namespace {

class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::icon(info);
        const QMimeType mime = byName(info);
        QIcon themed = QIcon::fromTheme(mime.iconName());
        if (themed.isNull()) themed = QIcon::fromTheme(mime.genericIconName());
        return themed.isNull() ? icon(QAbstractFileIconProvider::File) : themed;
    }

    // In the app's language, from the name's ending: the type database's
    // comments come in the system's language, and for a name it does not
    // know (a backup, the ledger's files) say "unknown".
    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? texts::dialogs::kindFileAlone() : texts::dialogs::kindFile().arg(suffix.toUpper());
    }

private:
    QMimeType byName(const QFileInfo& info) const {
        return m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimes;
};

// Sizes and times in the app's language. Qt's model writes them in the
// system's, which stays what it was at start when the user picks another
// language in Settings ("0 bytes", "12/17/26 11:59 AM" in an Uzbek dialog).
class AppLanguageSizesAndTimes : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kSizeColumn = 1;
        constexpr int kTimeColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kTimeColumn)) {
            return QIdentityProxyModel::data(index, role);
        }
        const QModelIndex source = mapToSource(index);
        // Folders show no size, as in Qt's own model.
        if (index.column() == kSizeColumn) {
            return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        }
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
};

// Qt takes a proxy model only once the dialog has made its widgets, which it
// may do only as it is first shown.
void speakAppLanguage(QFileDialog* dialog) {
    if (!dialog->proxyModel()) dialog->setProxyModel(new AppLanguageSizesAndTimes(dialog));
}

// The detail view's columns as wide as what they show (the translated
// headings and types are longer than Qt's English ones), the name taking the
// rest. The view is made with the dialog's widgets, which a dialog may make
// only as it is first shown.
class FitColumns : public QObject {
public:
    using QObject::QObject;

    static void fit(QFileDialog* dialog) {
        auto* view = dialog->findChild<QTreeView*>();
        if (!view) return;
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column) {
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            speakAppLanguage(static_cast<QFileDialog*>(watched));
            fit(static_cast<QFileDialog*>(watched));
        }
        return false;
    }
};

}  // namespace

void showNamesOnly(QFileDialog* dialog) {
    // One provider for every dialog; the dialogs only borrow it.
    static NameOnlyIconProvider provider;
    dialog->setIconProvider(&provider);
    speakAppLanguage(dialog);
    FitColumns::fit(dialog);
    dialog->installEventFilter(new FitColumns(dialog));
}

}  // namespace borvik
