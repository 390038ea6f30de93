/*
 * Builds the shop form, checks it and saves it. The constructor fills three fields from the given
 * shop, each non-blank phone passing through one formatter both when loaded and while typed.
 * save() hands FormSheet a check and a call; the call reads the fields, asks the service for the
 * update and puts the returned shop into the session before passing it on. The base class's saved
 * signal then triggers the success message.
 */
#include "features/settings/presentation/shop_form_sheet.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "core/utils/phone.h"
#include "core/utils/validators.h"
#include "features/settings/shop_details.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/shop_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace borvik {

// The optional result lets a caller tell a sheet that ended with a shop from one that ended
// without.
QFuture<std::optional<Shop>> ShopFormSheet::show(QWidget* anchor, ProviderContainer& container, const Shop& shop) {
    return OverlayRoute::present<Shop>(anchor, new ShopFormSheet(container, shop), OverlayRoute::Kind::sheet);
}

ShopFormSheet::ShopFormSheet(ProviderContainer& container, const Shop& shop) : m_container(container) {
    setObjectName(QStringLiteral("shopFormSheet"));
    QVBoxLayout* column = body();
    column->addWidget(new SheetHandle(texts::shop::title()));
    auto* note = new QLabel(texts::shop::note(), this);
    note->setProperty("textStyle", textStyleName(TextStyleRole::bodySmall));
    note->setWordWrap(true);
    column->addWidget(note);

    m_name = new AppTextField(texts::shop::shopName(), this);
    m_name->setText(shop.name);
    // The language kind is looked up at each check, so an error follows a language changed while
    // the sheet is open.
    m_name->setValidator([](const QString& text) { return Validators::name(text, AppL10n::of().kind()); });
    m_phone = new AppTextField(texts::shop::phone(), this);
    m_phone->setKeyboard(Qt::ImhDialableCharactersOnly);
    // The formatter moves the cursor as well as the text, so both results have to go back to the
    // field together.
    m_phone->setInputFormatters({[](const QString& text, int) {
        const auto v = UzPhoneInputFormatter::format(text);
        return TextEditResult{v.text, v.cursor};
    }});
    m_phone->setText(shop.phone ? UzPhoneInputFormatter::format(*shop.phone).text : QString());
    // The phone is optional: blank text, spaces included, passes before the phone rule could
    // reject it.
    m_phone->setValidator([](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return std::nullopt;
        return Validators::phone(text, AppL10n::of().kind());
    });
    m_address = new AppTextField(texts::shop::address(), this);
    m_address->setText(shop.address.value_or(QString()));
    for (QWidget* w : {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_phone),
                       static_cast<QWidget*>(m_address)}) {
        column->addWidget(w);
    }
    m_save = addSaveButton(texts::shop::save(), [this] { save(); }, SaveKeys::buttonOnly);
    connect(this, &FormSheet::saved, this, [this] { AppSnackbar::success(this, texts::shop::saved()); });
}

void ShopFormSheet::save() {
    ProviderContainer* container = &m_container;
    submit<Shop>([this] { return AppTextField::validateAll(this); },
                 [this, container]() -> QFuture<Shop> {
                     const QString name = m_name->text().trimmed();
                     const QString phone = m_phone->text().trimmed();
                     const QString address = m_address->text().trimmed();
                     // The follow-up step below holds this shared pointer without using it, which
                     // keeps the service alive until its answer arrives.
                     auto service = container->read(shopDetailsServiceProvider);
                     // Blank fields become none: an address of two spaces trims to empty and is
                     // sent as none. A phone is sent in normalizePhone's form, not as displayed.
                     return thenOn(service->updateShop(
                                       name, phone.isEmpty() ? std::nullopt : std::optional(normalizePhone(phone)),
                                       address.isEmpty() ? std::nullopt : std::optional(address)),
                                   this, [container, service](Shop shop) {
                                       // The session takes the shop the service returned, not the
                                       // typed values, and has it before the result moves on.
                                       replaceSessionShop(*container, shop);
                                       return shop;
                                   });
                 });
}

}  // namespace borvik

#include "moc_shop_form_sheet.cpp"
