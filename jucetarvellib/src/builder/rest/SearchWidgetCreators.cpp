/*
 * Hands a setter the creators for the preset browser's search bar, result dialog, filter strip,
 * combobox and combobox popup. Most pass the builder's preset manager to a static Create. The
 * filter strip is instead created first and then attached to the controller's filters, and the
 * popup is constructed and configured in two steps.
 */
#include "builder/rest/SearchWidgetCreators.h"

#include "builder/UIBuilder.h"
#include "language/XMLUtils.h"
#include "widgets/windows/BrowserComboboxMessagePopup.h"
#include "presetbrowser/filters/ActiveFiltersComponent.h"
#include "presetbrowser/filters/BrowserCombobox.h"
#include "presetbrowser/search/SearchResultDialog.h"
#include "presetbrowser/controller/PresetBrowserController.h"
#include "presetbrowser/search/SmartSearchBarPresetBrowser.h"
#include "presets/manager/IPresetManager.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void AddSearchWidgetCreators(const WidgetCreatorSetter& set)
{
    set("smartsearchbarpresetbrowser",
        [](UIBuilder& builder, const XmlNode& node, const std::string& name) -> SmartComponent* {
            // Besides manager and context, the search bar gets the builder's root component, so
            // the root must be set as the bar needs it by the time this element is built.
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
            // The manager is tested for null before it is asked for a controller, and the
            // controller is fetched only if there is one. If either is missing, the strip is still
            // returned, just not attached here; a controller created later is not picked up by
            // this code.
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
        // Attributes are read while the unique_ptr owns the popup, so an exception there destroys
        // it.
        auto popup = std::make_unique<BrowserComboboxMessagePopup>(name);
        popup->SetTopLevelAttributes(node, name, builder.GetContext());
        return popup.release();
    });
}

} // namespace Tarvel::JuceTarvelLib
