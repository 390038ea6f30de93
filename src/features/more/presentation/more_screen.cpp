#include "features/more/presentation/more_screen.h"

#include "core/router/app_router.h"
#include "features/auth/session_providers.h"
#include "core/theme/app_theme.h"
#include "features/settings/presentation/logout_flow.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/more_texts.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/page_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

namespace {

enum class RowKind { header, divider, tile, logOut, space };

struct MoreRow {
    const char* name;
    RowKind kind;
    bool ownerOnly;
    std::optional<FrameIcon> icon;
    const L10nText* label;
    const char* route;  // the route a tap opens, if any
    // For rows that open a screen pushed by its feature: null until that
    // feature is in the program; the row shows disabled meanwhile.
    void (*open)(QWidget* anchor, ProviderContainer& container);
};

// The list, top to bottom.
const MoreRow kRows[] = {
    {"updateBanner", RowKind::tile, false, std::nullopt, nullptr, nullptr, nullptr},  // the accounts feature's banner
    {"header", RowKind::header, false, std::nullopt, nullptr, nullptr, nullptr},
    {"divider", RowKind::divider, false, std::nullopt, nullptr, nullptr, nullptr},
    {"calendar", RowKind::tile, false, FrameIcon::calendar, &texts::more::calendar, nullptr, nullptr},
    {"myPlans", RowKind::tile, true, FrameIcon::checklist, &texts::more::myPlans, nullptr, nullptr},
    {"myBooks", RowKind::tile, true, FrameIcon::openBook, &texts::more::myBooks, nullptr, nullptr},
    {"myAchievements", RowKind::tile, true, FrameIcon::trophy, &texts::more::myAchievements, nullptr, nullptr},
    {"specialDays", RowKind::tile, true, FrameIcon::cake, &texts::more::specialDays, nullptr, nullptr},
    {"divider", RowKind::divider, true, std::nullopt, nullptr, nullptr, nullptr},
    {"payments", RowKind::tile, false, FrameIcon::banknotes, &texts::more::payments, "payments", nullptr},
    // Reminders and staff have routes but no screens yet: their rows stay
    // disabled until they do, rather than open an empty page.
    {"reminders", RowKind::tile, false, FrameIcon::bell, &texts::more::reminders, nullptr, nullptr},
    {"reports", RowKind::tile, false, FrameIcon::barChart, &texts::more::reports, "reports", nullptr},
    {"utilities", RowKind::tile, true, FrameIcon::receipt, &texts::more::utilities, nullptr, nullptr},
    {"cashReport", RowKind::tile, true, FrameIcon::wallet, &texts::more::cashReport, nullptr, nullptr},
    {"staff", RowKind::tile, true, FrameIcon::people, &texts::more::staff, nullptr, nullptr},
    {"activityLog", RowKind::tile, true, FrameIcon::history, &texts::more::activityLog, "audit", nullptr},
    {"divider", RowKind::divider, false, std::nullopt, nullptr, nullptr, nullptr},
    {"background", RowKind::tile, false, FrameIcon::wallpaper, &texts::more::background, nullptr, nullptr},
    {"settings", RowKind::tile, false, FrameIcon::gear, &texts::more::settings, "settings", nullptr},
    {"logOut", RowKind::logOut, false, FrameIcon::logOut, &texts::more::logOut, nullptr, nullptr},
    {"space", RowKind::space, false, std::nullopt, nullptr, nullptr, nullptr},
};

// The avatar with the camera badge at its bottom end corner.
class BadgedAvatar : public QWidget {
public:
    explicit BadgedAvatar(const QString& name, QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(80, 80);
        auto* avatar = new CustomerAvatar(name, 38, this);
        avatar->setGeometry(2, 2, 76, 76);
        setAccessibleName(texts::more::changePhoto());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeData& theme = AppTheme::current();
        const QRectF badge(width() - 26, height() - 26, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.colors.primary);
        p.drawEllipse(badge);
        p.drawPixmap(badge.center() - QPointF(7.5, 7.5),
                     frameIconPixmap(FrameIcon::camera, 15, theme.colors.onPrimary, devicePixelRatioF()));
    }
};

}  // namespace

MoreScreen::MoreScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(router) {
    QVBoxLayout* outer = setUpPage(this, QStringLiteral("moreScreen"));
    outer->addWidget(makeAppBar(m_title, nullptr, this));  // the notifications bell joins with its feature
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    outer->addWidget(makeScrollBody(m_list, this), 1);

    m_container.listen(isOwnerProvider, this, [this] { rebuild(); });
    m_container.listen(currentSessionProvider, this, [this] { rebuild(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &MoreScreen::rebuild);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, [this] { update(); });
    rebuild();
}

QStringList MoreScreen::rowNames() const { return m_rowNames; }

FrameTile* MoreScreen::tile(const QString& name) const {
    return m_list->findChild<FrameTile*>(name);
}

QString MoreScreen::headerLine() const { return m_headerLine ? m_headerLine->text() : QString(); }
QString MoreScreen::emailLine() const { return m_email ? m_email->text() : QString(); }

QWidget* MoreScreen::buildHeader() {
    std::optional<Session> session;
    try {
        session = *m_container.read(currentSessionProvider);
    } catch (...) {
    }
    if (!session) return nullptr;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    row->addWidget(new BadgedAvatar(session->user.fullName, header), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* name = new QLabel(session->user.fullName, header);
    name->setProperty("textStyle", textStyleName(TextStyleRole::titleMedium));
    name->setWordWrap(true);
    column->addWidget(name);
    if (!session->user.phone.isEmpty()) column->addWidget(new QLabel(session->user.phone, header));
    m_email = new QLabel(header);
    m_email->setMinimumHeight(48);
    if (session->user.email && !session->user.email->isEmpty()) {
        m_email->setText(*session->user.email);
        m_email->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    } else {
        m_email->setText(texts::more::addEmail());
        m_email->setProperty("tone", QStringLiteral("primary"));
        QFont underlined = m_email->font();
        underlined.setUnderline(true);
        m_email->setFont(underlined);
    }
    column->addWidget(m_email);
    m_headerLine = new QLabel(header);
    m_headerLine->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    m_headerLine->setText(session->shop.name + QStringLiteral(" · ")
                          + (session->user.role == UserRole::owner ? texts::more::owner() : texts::more::seller()));
    column->addWidget(m_headerLine);
    row->addLayout(column, 1);
    return header;
}

void MoreScreen::rebuild() {
    m_title->setText(texts::more::profile());
    qDeleteAll(m_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    while (QLayoutItem* item = m_column->takeAt(0)) delete item;
    m_rowNames.clear();
    m_headerLine = nullptr;
    m_email = nullptr;
    bool owner = false;
    try {
        owner = *m_container.read(isOwnerProvider);
    } catch (...) {
    }
    for (const MoreRow& spec : kRows) {
        if (spec.ownerOnly && !owner) continue;
        QWidget* row = nullptr;
        switch (spec.kind) {
        case RowKind::header:
            row = buildHeader();
            break;
        case RowKind::divider:
            row = makeFrameDivider();
            break;
        case RowKind::space:
            row = new QWidget;
            row->setFixedHeight(24);
            break;
        case RowKind::logOut: {
            auto* tile = new FrameTile(spec.icon, (*spec.label)());
            tile->setTone(FrameTile::Tone::error);
            tile->setAction([this] { confirmLogout(this, m_container); });
            row = tile;
            break;
        }
        case RowKind::tile: {
            if (!spec.label) break;  // a row of a feature that is not here yet
            auto* tile = new FrameTile(spec.icon, (*spec.label)());
            tile->setChevron(true);
            if (spec.route) {
                const QString route = QString::fromLatin1(spec.route);
                tile->setAction([this, route] { m_router.goNamed(route); });
            } else if (spec.open) {
                auto open = spec.open;
                tile->setAction([this, open] { open(this, m_container); });
            } else {
                tile->setEnabled(false);
            }
            row = tile;
            break;
        }
        }
        if (!row) continue;
        row->setObjectName(QString::fromLatin1(spec.name));
        row->setParent(m_list);
        m_column->addWidget(row);
        m_rowNames << QString::fromLatin1(spec.name);
    }
    m_column->addStretch(1);
}

}  // namespace borvik
