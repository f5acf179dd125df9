// The instrument widget tags and creators.
#include "rest/builder/InstrumentWidgetCreators.h"

#include "core/builder/UIBuilder.h"
#include "core/builder/WidgetTagTable.h"
#include "rest/widgets/cables/CableJacks.h"
#include "rest/widgets/cables/CableManager.h"
#include "rest/widgets/keyboards/EightPositionsKeyboard.h"
#include "rest/widgets/keyboards/Keyboard.h"
#include "rest/widgets/keyboards/SoftKeyboard.h"
#include "rest/widgets/racks/EffectPedals.h"
#include "rest/widgets/racks/ModuleManager.h"
#include "rest/widgets/racks/Stomps.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using Node = rapidxml::xml_node<>;

void RegisterInstrumentWidgetCreators()
{
    DeclarativeUI::RegisterWidgetCreator(
        "keyboard", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return Keyboard::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "soft-keyboard", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return SoftKeyboard::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "eight-positions-keyboard",
        [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return EightPositionsKeyboard::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "cablemanager", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return CableManager::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "cableinput", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return CableInput::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "cableoutput", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return CableOutput::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "stackable_cableinput", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return StackableCableInput::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "stackable_cableoutput", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return StackableCableOutput::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "effect-pedals", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return EffectPedals::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "stomps", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return Stomps::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "stomp-cable", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return StompCable::Create(node, title, builder.GetContext()).release();
        });
    DeclarativeUI::RegisterWidgetCreator(
        "modulemanager", [](UIBuilder& builder, const Node& node, const std::string& title) -> SmartComponent* {
            return ModuleManager::Create(node, title, builder.GetContext()).release();
        });
}

} // namespace Tarvel::JuceTarvelLib
