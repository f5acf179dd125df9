/*
 * Ties four preset-related tags to the code that builds their widgets. Each lambda receives the
 * builder, the XML node and the title, and asks the builder for the preset manager and the context
 * only when it runs, not at registration. The widget leaves as a released raw pointer, so the
 * caller of the creator has to take ownership.
 */
#include "builder/PresetWidgetCreators.h"

#include "builder/UIBuilder.h"
#include "builder/WidgetTagTable.h"
#include "presetbrowser/playlists/PlaylistLivePanel.h"
#include "presets/manager/IPresetManager.h"
#include "presets/widgets/PresetLoaderComponent.h"
#include "presets/widgets/PresetMultiLoaderComponent.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterPresetWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "liveplaylistpanel", [](UIBuilder& builder, const Node& node, const std::string& title) {
            // The panel takes the manager by reference, so a null pointer must be stopped before
            // the dereference below; the manager therefore has to exist before this element is
            // built.
            IPresetManager* manager = builder.GetPresetManager();
            if (manager == nullptr)
                throw std::runtime_error("The preset Browser Controller hasn't been created yet");
            return PlaylistLivePanel::Create(node, title, *manager, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "liveplaylistcomponent", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return PlaylistLiveComponent::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator("presetloader", [](UIBuilder& builder, const Node& node,
                                                            const std::string& title) {
        // Here the manager goes on as a pointer with no null test, unlike in the live playlist
        // panel's creator.
        return PresetLoaderComponent::Create(node, title, builder.GetPresetManager(), builder.GetContext()).release();
    });
    DeclarativeUI::RegisterWidgetCreator(
        "presetmultiloader", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return PresetMultiLoaderComponent::Create(node, title, builder.GetPresetManager(), builder.GetContext(),
                                                      builder.GetPartIndex())
                .release();
        });
}

} // namespace Tarvel::JuceTarvelLib
