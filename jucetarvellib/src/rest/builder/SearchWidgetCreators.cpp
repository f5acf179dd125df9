/*
 * Supplies the creators for the preset search bar, the search result dialog, the active filter
 * strip, the browser combobox and its popup. They are given to the caller's setter instead of
 * being written to the tag table directly, so the setter decides where they go and how a refused
 * tag is handled. The filter strip is the one widget wired up further here, to the browser
 * controller's filter list.
 */
#include "rest/builder/SearchWidgetCreators.h"

#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/windows/BrowserComboboxMessagePopup.h"
#include "rest/presetbrowser/filters/ActiveFiltersComponent.h"
#include "rest/presetbrowser/filters/BrowserCombobox.h"
#include "rest/presetbrowser/search/SearchResultDialog.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "rest/presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "core/presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

// The setter is used only during this call and no lambda captures it, so the caller may pass a
// local object.
void AddSearchWidgetCreators(const WidgetCreatorSetter& set)
{
    set("smartsearchbarpresetbrowser",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            // The search bar also gets the builder's root component, which the other creators here
            // don't pass on.
            return SmartSearchBarPresetBrowser::Create(node, name, builder.GetPresetManager(), builder.GetContext(),
                                                       builder.GetRootComponent())
                .release();
        });
    set("search-result-dialog",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            return SearchResultDialog::Create(node, name, builder.GetPresetManager(), builder.GetContext()).release();
        });
    set("activefilterscomponent",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            // The controller's presence is asked for before it is fetched, because the accessor is
            // not meant to be called without one. With no manager or no controller the strip is
            // still returned, just not attached. When attached it gets the address of the
            // controller's own filter list, not a copy.
            auto strip = ActiveFiltersComponent::Create(node, name, builder.GetContext());
            // The strip shows the active filter list of the interface's browser controller.
            if (IPresetManager* manager = builder.GetPresetManager();
                manager != nullptr && manager->HasPresetBrowserController())
                strip->AttachTo(&manager->GetPresetBrowserController().searchFilters);
            return strip.release();
        });
    set("browsercombobox", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        return BrowserCombobox::Create(node, name, builder.GetPresetManager(), builder.GetContext()).release();
    });
    set("combobox-popup", [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
        // The popup has no Create step here: it is constructed with its name and then gets its
        // attributes, owned by the unique_ptr until both steps have succeeded.
        auto popup = std::make_unique<BrowserComboboxMessagePopup>(name);
        popup->SetTopLevelAttributes(node, name, builder.GetContext());
        return popup.release();
    });
}

} // namespace Tarvel::JuceTarvelLib
