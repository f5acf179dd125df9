// The scale selector, trance-gate step editor and click-and-drag selector tags and creators.
#include "rest/builder/MusicalWidgetCreators.h"

#include "core/actions/selection/ClickAndDragSelector.h"
#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/widgets/musical/Scales.h"
#include "rest/widgets/musical/TranceGateSequencerEditor.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterMusicalWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "scales", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return Scales::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "trance-gate-sequencer-editor",
        [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return TranceGateSequencerEditor::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterActionCreator(
        "click_and_drag_selector", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return static_cast<DeclarativeUI::ISmartComponentListener*>(
                ClickAndDragSelector::Create(node, title, builder.GetContext()).release());
        });
}

} // namespace Tarvel::JuceTarvelLib
