#include "builder/PresetWidgetCreators.h"

#include "builder/UIBuilder.h"
#include "builder/WidgetTagTable.h"
#include "presets/widgets/PresetLoaderComponent.h"
#include "presets/widgets/PresetMultiLoaderComponent.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterPresetWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator("presetloader", [](UIBuilder& builder, const Node& node,
                                                            const std::string& title) {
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
