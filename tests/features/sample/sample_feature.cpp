/*
 * Registers a minimal feature that fills each kind of slot the registry offers here: a shell
 * branch, a page, a row leading to it and a settings row.
 */
#include "features/sample/sample_feature.h"

#include "l10n/l10n_text.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/nav_icons.h"

#include <QLabel>

namespace borvik {

namespace {

// Registered by address, so these must outlive the registry's use of them.
const L10nText sampleLabel{"Sample", "Образец", "Namuna"};
const L10nText notesLabel{"Sample notes", "Заметки образца", "Namuna qaydlari"};

// The object name lets a test find the widget. It has no parent, so the caller must take
// ownership.
QWidget* namedPage(const char* name) {
    auto* page = new QLabel(QString::fromLatin1(name));
    page->setObjectName(QString::fromLatin1(name));
    return page;
}

}  // namespace

void registerSample(FeatureRegistry& features) {
    features.addShellBranch({"/sample", "sample", 60, NavIcon::book, &sampleLabel},
                            [](const PageContext&) { return namedPage("samplePage"); });
    features.addPage({"/sampleNotes", "sampleNotes", "/more", false, true},
                     [](const PageContext&) { return namedPage("sampleNotesPage"); });
    // The last "sampleNotes" matches the page name above; rename both together.
    features.addMoreRow(
        {"sampleNotes", MoreSection::business, 65, FrameIcon::checklist, &notesLabel, true, "sampleNotes"});
    features.addSettingsRow({"sampleSwitch", SettingsSection::desktop, 10,
                             [](ProviderContainer&) { return namedPage("sampleSwitch"); }});
}

}  // namespace borvik
