#pragma once

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace borvik {

class AppRouter;
class FrameTile;
class ProviderContainer;
struct MoreRow;

/**
 * The Profile page: who is signed in, then every place of the program that
 * has no destination of its own, and the log-out. Sellers see a shorter
 * list. The places are the rows the features registered, in their sections
 * (shared/registry/feature_registry.h); a row whose screen is not in the
 * program yet shows disabled.
 */
class MoreScreen : public QWidget {
    Q_OBJECT
public:
    MoreScreen(ProviderContainer& container, AppRouter& router, QWidget* parent = nullptr);

    // The names of the rows shown, top to bottom ("header", "calendar", ...).
    QStringList rowNames() const;
    FrameTile* tile(const QString& name) const;
    QString headerLine() const;
    QString emailLine() const;
    // The header's e-mail line, a click on which opens the sheet that adds an address.
    QLabel* emailLabel() const;

private:
    void rebuild();
    QWidget* buildHeader();
    FrameTile* buildRow(const MoreRow& row);
    void openEmailSheet(const std::optional<QString>& address);

    ProviderContainer& m_container;
    AppRouter& m_router;
    QLabel* m_title = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_column = nullptr;
    QStringList m_rowNames;
    QLabel* m_headerLine = nullptr;
    QLabel* m_email = nullptr;
};

}  // namespace borvik
