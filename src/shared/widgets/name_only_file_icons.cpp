#include "shared/widgets/name_only_file_icons.h"

#include <QFileDialog>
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

    QString type(const QFileInfo& info) const override {
        if (!info.isFile()) return QFileIconProvider::type(info);
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType byName(const QFileInfo& info) const {
        return m_mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimes;
};

}  // namespace

void showNamesOnly(QFileDialog* dialog) {
    // One provider for every dialog; the dialogs only borrow it.
    static NameOnlyIconProvider provider;
    dialog->setIconProvider(&provider);
}

}  // namespace borvik
