/*
 * Registers the creators of the sound store, its pack filter, pack info viewer and result lists.
 * The first three depend on the browser controller held by the preset manager, and they get it
 * through one helper that yields null when there is none. The store and the info viewer need that
 * controller to be a store controller, the filter takes the pointer as it is, and the result lists
 * work from a style read from XML.
 */
#include "rest/builder/SoundStoreCreators.h"

#include "CException.h"
#include "core/builder/ComponentSearch.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "core/graphics/TColour.h"
#include "language/description/SShared.h"
#include "core/presets/manager/IPresetManager.h"
#include "rest/soundstore/PackInfoViewer.h"
#include "rest/soundstore/PurchasablePacksFilter.h"
#include "rest/soundstore/SoundStore.h"
#include "rest/soundstore/StoreResultList.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

namespace
{

// The preset manager's browser controller as it stands, without the accessor that throws.
PresetBrowserController* BrowserControllerOf(const UIBuilder& builder)
{
    IPresetManager* manager = builder.GetPresetManager();
    // The order of the tests matters: the manager is checked for null first, then asked whether it
    // has a controller, and only then is the controller fetched.
    return manager != nullptr && manager->HasPresetBrowserController() ? &manager->GetPresetBrowserController()
                                                                       : nullptr;
}

} // namespace

void RegisterSoundStoreCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "soundstore", [](UIBuilder& builder, const Node&, const std::string& title) -> SmartComponent* {
            // Runs before the store is allocated, so an exception here leaves nothing to free. The
            // helper may pass null; what comes back is a reference, as the store's constructor
            // needs.
            SoundStoreController& controller = SoundStore::RequireController(BrowserControllerOf(builder));
            auto* store = new SoundStore(title, controller);
            // The store keeps the address of the builder's context, so the context must live as
            // long as the store uses it.
            store->context = &builder.GetContext();
            return store;
        });
    DeclarativeUI::RegisterWidgetCreator(
        "purchasablepacksfilter",
        [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            // A null controller is possible here and goes straight to the filter.
            return PurchasablePacksFilter::CreateFromXml(node, title, builder.GetContext(),
                                                         BrowserControllerOf(builder))
                .release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "pack-info-viewer", [](UIBuilder& builder, const Node&, const std::string& title) -> SmartComponent* {
            DeclarativeUI::SShared& context = builder.GetContext();
            // Keyed by the alias name, not by the font it stands for: the value under "STORE_FONT"
            // is whatever the context defines for that alias. The viewer must look fonts up by
            // these same names.
            std::map<std::string, std::string> fonts;
            for (const char* name : {"STORE_FONT", "STORE_BOLD_FONT"})
                fonts[name] = DeclarativeUI::GetConstStringAlias(context, name);
            // Built the same way as the fonts, with the colour parsed once here. A later change of
            // the constant in the context doesn't reach this map.
            std::map<std::string, juce::Colour> colours;
            for (const char* name : {"STORE_TEXT_COLOR", "STORE_BRIGHT_TEXT_COLOR"})
                colours[name] = TColour::ParseColour(context, name);
            // A dynamic_cast of null gives null, so one test covers both cases: no browser
            // controller, and a controller that isn't a store controller.
            auto* controller = dynamic_cast<SoundStoreController*>(BrowserControllerOf(builder));
            if (controller == nullptr)
                throw CException(PackInfoViewer::kNoStoreControllerError, "jucetarvellib/src/SoundStore/PackInfoViewer",
                                 253);
            // The maps are moved into the viewer and are not used afterwards. The controller goes
            // in as a reference and stays owned elsewhere.
            return new PackInfoViewer(title, *controller, std::move(fonts), std::move(colours));
        });
    DeclarativeUI::RegisterWidgetCreator(
        "storeresultlist", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            // The style is an argument of the constructor, so it is read from the node in full
            // before the list exists.
            return new StoreResultList(title, ResultListStyle::InitFromXML(node, builder.GetContext()));
        });
    DeclarativeUI::RegisterWidgetCreator(
        "storeresultlistheader", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            // The header reads its style from its own node; to look the same, list and header must
            // both carry the style attributes.
            return new StoreResultListHeader(title, ResultListStyle::InitFromXML(node, builder.GetContext()));
        });
}

} // namespace Tarvel::JuceTarvelLib
