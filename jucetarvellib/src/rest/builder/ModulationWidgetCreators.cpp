// The modulation widget tags and creators.
#include "rest/builder/ModulationWidgetCreators.h"

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/widgets/modulation/DraggableModulationContainer.h"
#include "rest/widgets/modulation/ModulationDragDest.h"
#include "rest/widgets/modulation/ModulationDragSource.h"
#include "rest/widgets/modulation/ModulationDragTarget.h"
#include "rest/widgets/modulation/ModulationMatrix.h"
#include "rest/widgets/modulation/ModulationSlots.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterModulationWidgetCreators()
{
    using DeclarativeUI::RegisterWidgetCreator;
    RegisterWidgetCreator("source-editor-with-slots",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return SourceEditorWithSlots::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("destination-editor-with-slots",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return DestinationEditorWithSlots::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("source-editor-with-matrix",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return SourceEditorWithMatrix::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("destination-editor-with-matrix",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return DestinationEditorWithMatrix::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("modulation_drag_source",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return ModulationDragSource::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("modulation_drag_source_display",
                          [](UIBuilder&, const Node&, const std::string& title) -> SmartComponent* {
                              return new ModulationDragSourceDisplay(title);
                          });
    RegisterWidgetCreator("modulation_drag_dest",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return ModulationDragDestComponent::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("modulation-drag-target",
                          [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
                              return ModulationDragTarget::Create(node, title, builder.GetContext()).release();
                          });
    RegisterWidgetCreator("draggable_modulation_container",
                          [](UIBuilder&, const Node&, const std::string& title) -> SmartComponent* {
                              return new DraggableModulationContainer(title);
                          });
}

} // namespace Tarvel::JuceTarvelLib
