#include "rest/builder/TutorialCreators.h"

#include "core/builder/ActionTagTable.h"
#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "language/description/SShared.h"
#include "rest/tutorials/TutoFocusComponent.h"
#include "rest/tutorials/TutoListComponent.h"
#include "rest/tutorials/TutoZoneSelection.h"
#include "rest/tutorials/TutorialAction.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::ISmartComponentListener;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterTutorialCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "tuto_focus_component", [](UIBuilder& builder, const Node& node, const std::string& title) {
            return static_cast<SmartComponent*>(TutoFocusComponent::Create(node, title, builder.GetContext()));
        });
    DeclarativeUI::RegisterWidgetCreator(
        "tuto-list", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            auto* list = new TutoListComponent(title, ReadTutoTextStyles(node, builder.GetContext(), true));
            list->context = &builder.GetContext();
            return list;
        });
    DeclarativeUI::RegisterWidgetCreator(
        "tuto_text_display", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return new TutoTextDisplay(title, ReadTutoTextStyles(node, builder.GetContext(), false));
        });
    DeclarativeUI::RegisterWidgetCreator(
        DeclarativeUI::kTutoZoneSelectionTag, [](UIBuilder& builder, const Node& node, const std::string& title) {
            TutoZoneSelection* selection = TutoZoneSelection::Create(node, title, builder.GetContext());
            builder.SetLastZoneSelection(selection);
            return static_cast<SmartComponent*>(selection);
        });
    DeclarativeUI::RegisterActionCreator("tuto_action", [](UIBuilder& builder, const Node& node,
                                                           const std::string& title) {
        TutorialAction* action = TutorialAction::Create(node, title, builder.GetPresetManager(), builder.GetContext());
        builder.SetTutorialAction(action);
        return static_cast<ISmartComponentListener*>(action);
    });
}

} // namespace Tarvel::JuceTarvelLib
