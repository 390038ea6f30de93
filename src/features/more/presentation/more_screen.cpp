/*
 * Builds the Profile page as one scrolling column, made anew whenever the session, the owner flag
 * or the language changes. rebuild() throws away the old rows, then walks kRows from top to
 * bottom, skips what is for owners only and hands each widget to place(), which adds it and
 * records its name. The header, the banner and the registered rows come from the session, the
 * extension holders and the feature registry, all read again each time. Pointers to rows, the
 * e-mail line and the header line therefore last only until the next rebuild.
 */
#include "features/more/presentation/more_screen.h"

#include "core/utils/phone.h"
#include "core/router/app_router.h"
#include "core/router/guarded_build.h"
#include "features/auth/presentation/email_auth_sheet.h"
#include "features/auth/session_providers.h"
#include "features/more/more_extensions.h"
#include "core/theme/app_theme.h"
#include "features/settings/presentation/logout_flow.h"
#include "features/shell/shell_actions.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/more_texts.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace borvik {

namespace {

// Each kind has its own case in the switch in rebuild(); a new kind shows nothing until it gets
// one there.
enum class RowKind { banner, header, divider, section, logOut, space };

// One entry of the page's own list: its header, dividers, log-out and end
// space, and the places of the rows the features registered for each section.
struct MoreEntry {
    // Becomes the widget's object name and its entry in rowNames(). Null for a section, whose rows
    // bring their own names. It need not be unique: the dividers share one.
    const char* name;
    RowKind kind;
    // Leaves out the whole entry for anyone but an owner. The rows registered for a section carry
    // a flag of their own, which rebuild() checks separately.
    bool ownerOnly = false;
    MoreSection section = MoreSection::personal;  // for RowKind::section
};

// The list, top to bottom.
const MoreEntry kRows[] = {
    {"banner", RowKind::banner},
    {"header", RowKind::header},
    {"divider", RowKind::divider},
    {nullptr, RowKind::section, false, MoreSection::personal},
    {"divider", RowKind::divider, true},
    {nullptr, RowKind::section, false, MoreSection::business},
    {"divider", RowKind::divider},
    {nullptr, RowKind::section, false, MoreSection::app},
    {"logOut", RowKind::logOut},
    {"space", RowKind::space},
};

// The avatar with the camera badge at its bottom end corner; a click runs
// the photo choice. Without a photo choice there is no badge: an affordance
// that does nothing is a dead end.
class BadgedAvatar : public QWidget {
public:
    BadgedAvatar(QWidget* avatar, std::function<void()> change, QWidget* parent = nullptr)
        : QWidget(parent), m_change(std::move(change)) {
        setFixedSize(80, 80);
        avatar->setParent(this);
        // The avatar is built with radius 38, so it is 76 across, and a margin of 2 on each side
        // makes up the 80 of this widget.
        avatar->setGeometry(2, 2, 76, 76);
        // An empty function means there is no photo choice, so the widget gets no hand cursor and
        // no name that promises one.
        if (!m_change) return;
        setAccessibleName(texts::more::changePhoto());
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the avatar and let go elsewhere does nothing.
        if (m_change && rect().contains(event->position().toPoint())) m_change();
    }
    void paintEvent(QPaintEvent*) override {
        if (!m_change) return;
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

private:
    std::function<void()> m_change;
};

// The header's e-mail line: the address, or an invitation to add one; a
// click (or Enter or Space) runs `open`. At least 48 high, a comfortable target.
class EmailLine : public QLabel {
public:
    // `open` is called without a check, so it must be set.
    EmailLine(const QString& text, std::function<void()> open, QWidget* parent)
        : QLabel(text, parent), m_open(std::move(open)) {
        // The text may be an address somebody typed, and QLabel would otherwise guess whether it
        // is rich text.
        setTextFormat(Qt::PlainText);
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setProperty("keyboardRing", true);
        setAccessibleName(text);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_open();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            m_open();
            return;
        }
        // Other keys go on to QLabel, so Tab and the like keep their usual effect.
        QLabel::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

}  // namespace

MoreScreen::MoreScreen(ProviderContainer& container, AppRouter& router, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(router) {
    QVBoxLayout* outer = setUpPage(this, QStringLiteral("moreScreen"));
    QWidget* bell = nullptr;
    // The bell is optional: without the hook, `bell` stays null and the app bar is made without
    // it.
    if (const auto makeBell = m_container.read(shellHooksProvider)->notificationsBell) {
        bell = buildGuarded(QStringLiteral("notifications bell"), [&] { return makeBell(m_container); });
    }
    outer->addWidget(makeAppBar(m_title, bell, this));
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    outer->addWidget(makeScrollBody(m_list, this), 1);

    m_container.listen(isOwnerProvider, this, [this] { rebuild(); });
    m_container.listen(currentSessionProvider, this, [this] { rebuild(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &MoreScreen::rebuild);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, [this] { update(); });
    // The first build comes last, since rebuild() writes to m_title and fills m_column, which must
    // both exist by then.
    rebuild();
}

// The names of the rows really shown, in order. Entries that were skipped or gave no widget are
// absent.
QStringList MoreScreen::rowNames() const { return m_rowNames; }

FrameTile* MoreScreen::tile(const QString& name) const {
    // Finds the row by the object name place() gave it. A name that belongs to another type of
    // widget, such as "header", gives null.
    return m_list->findChild<FrameTile*>(name);
}

// Empty while there is no session, as the header is then not built and the pointer stays null. The
// same holds for emailLine().
QString MoreScreen::headerLine() const { return m_headerLine ? m_headerLine->text() : QString(); }
QString MoreScreen::emailLine() const { return m_email ? m_email->text() : QString(); }

FrameTile* MoreScreen::buildRow(const MoreRow& row) {
    // The label is a function and is called at each build, which is how a rebuild after a language
    // change gets the new text.
    auto* tile = new FrameTile(row.icon, (*row.label)());
    tile->setChevron(true);
    // A route wins when a row has both a route and an `open`. A row with neither is still listed,
    // but disabled.
    if (row.route) {
        const QString route = QString::fromLatin1(row.route);
        tile->setAction([this, route] { m_router.goNamed(route); });
    } else if (row.open) {
        // Copied, so that the action does not hold on to `row`, which is only a reference passed
        // in for this call.
        auto open = row.open;
        tile->setAction([this, open] { open(this, m_container); });
    } else {
        tile->setEnabled(false);
    }
    return tile;
}

// Returns null without a session, and place() then leaves the header out. It also sets m_email and
// m_headerLine, which is why rebuild() clears both beforehand.
QWidget* MoreScreen::buildHeader() {
    std::optional<Session> session;
    try {
        // A read that throws is treated as having no session. The constructor listens to the same
        // provider, so the header appears with the rebuild once a session arrives.
        session = *m_container.read(currentSessionProvider);
    } catch (...) {
    }
    if (!session) return nullptr;
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    const auto avatar = m_container.read(moreAvatarProvider);
    QWidget* picture = avatar->build ? avatar->build(m_container, 38) : new CustomerAvatar(session->user.fullName, 38);
    std::function<void()> change;
    // Set only when the feature brings a photo choice; otherwise `change` stays empty and
    // BadgedAvatar shows no badge.
    if (avatar->change) change = [this, open = avatar->change] { open(this, m_container); };
    row->addWidget(new BadgedAvatar(picture, change, header), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // The user's and the shop's own words: plain text, never markup.
    auto* name = makeLabel(session->user.fullName, nullptr, header);
    name->setProperty("textStyle", textStyleName(TextStyleRole::titleMedium));
    name->setWordWrap(true);
    column->addWidget(name);
    if (!session->user.phone.isEmpty()) column->addWidget(makeLabel(displayPhone(session->user.phone), nullptr, header));
    // An address to sign in with is also the way back in after a forgotten
    // password, so the line invites adding one when there is none.
    const std::optional<QString> address =
        session->user.email && !session->user.email->isEmpty() ? session->user.email : std::nullopt;
    m_email = new EmailLine(address.value_or(texts::more::addEmail()), [this, address] { openEmailSheet(address); },
                            header);
    m_email->setObjectName(QStringLiteral("emailLine"));
    m_email->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    if (!address) {
        m_email->setProperty("tone", QStringLiteral("primary"));
        QFont underlined = m_email->font();
        underlined.setUnderline(true);
        m_email->setFont(underlined);
    }
    column->addWidget(m_email);
    // Any role other than owner is shown as seller.
    m_headerLine = makeLabel(session->shop.name + QStringLiteral(" · ")
                                 + (session->user.role == UserRole::owner ? texts::more::owner() : texts::more::seller()),
                             nullptr, header);
    m_headerLine->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    column->addWidget(m_headerLine);
    row->addLayout(column, 1);
    return header;
}

QLabel* MoreScreen::emailLabel() const { return m_email; }

void MoreScreen::openEmailSheet(const std::optional<QString>& address) {
    // The purpose is the same whether an address is being added or one is already there; only the
    // address passed along differs.
    EmailAuthSheet::show(this, m_container, EmailCodePurpose::attach, address);
}

// The order matters: the old widgets go first, then what is left in the layout, then the pointers
// into them are cleared, and only then are new rows placed.
void MoreScreen::rebuild() {
    m_title->setText(texts::more::profile());
    // Only direct children are deleted here, since each takes its own children with it; a
    // recursive search would list those too and delete them twice. The loop below then removes
    // what is not a widget, such as the stretch from the last build.
    qDeleteAll(m_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    while (QLayoutItem* item = m_column->takeAt(0)) delete item;
    m_rowNames.clear();
    // These two point into the header just deleted. buildHeader() may return without setting them,
    // so they must not keep their old values.
    m_headerLine = nullptr;
    m_email = nullptr;
    // Stays false if the read below throws, so the owner's rows are hidden until the role is
    // known; the listener on the provider then rebuilds the page.
    bool owner = false;
    try {
        owner = *m_container.read(isOwnerProvider);
    } catch (...) {
    }
    // Takes a row into the page: m_list becomes its parent and so its owner. Null is allowed and
    // leaves neither a row nor a name, so builders can return it for nothing to show.
    auto place = [&](const char* name, QWidget* row) {
        if (!row) return;
        row->setObjectName(QString::fromLatin1(name));
        row->setParent(m_list);
        m_column->addWidget(row);
        m_rowNames << QString::fromLatin1(name);
    };
    const auto features = m_container.read(featureRegistryProvider);
    for (const MoreEntry& entry : kRows) {
        // With the one divider that is for owners only, an owner gets three dividers and anyone
        // else two.
        if (entry.ownerOnly && !owner) continue;
        switch (entry.kind) {
        case RowKind::banner: {
            const auto banner = m_container.read(moreBannerProvider);
            if (banner->build) place(entry.name, banner->build(m_container));
            break;
        }
        case RowKind::header:
            place(entry.name, buildHeader());
            break;
        case RowKind::divider:
            place(entry.name, makeFrameDivider());
            break;
        case RowKind::space: {
            auto* space = new QWidget;
            space->setFixedHeight(24);
            place(entry.name, space);
            break;
        }
        case RowKind::logOut: {
            auto* tile = new FrameTile(FrameIcon::logOut, texts::more::logOut());
            tile->setTone(FrameTile::Tone::error);
            tile->setAction([this] { confirmLogout(this, m_container); });
            place(entry.name, tile);
            break;
        }
        case RowKind::section:
            for (const MoreRow& row : features->moreRows(entry.section)) {
                // Rows appear in the order the registry returns them, less the owner's rows for
                // anyone else.
                if (row.ownerOnly && !owner) continue;
                place(row.name, buildRow(row));
            }
            break;
        }
    }
    // Takes up the spare height, so that a list shorter than the window stays at the top and its
    // rows are not spread out.
    m_column->addStretch(1);
}

}  // namespace borvik

#include "moc_more_screen.cpp"
