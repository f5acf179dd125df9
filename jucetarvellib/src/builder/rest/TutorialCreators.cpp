#include "builder/rest/TutorialCreators.h"

#include "builder/ActionTagTable.h"
#include "builder/UIBuilder.h"
#include "builder/WidgetTagTable.h"
#include "language/SShared.h"
#include "tutorials/TutoFocusComponent.h"
#include "tutorials/TutoListComponent.h"
#include "tutorials/TutoZoneSelection.h"
#include "tutorials/TutorialAction.h"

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
