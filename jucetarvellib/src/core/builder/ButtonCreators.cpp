// The button tags and their creators.
#include "core/builder/ButtonCreators.h"

#include "core/builder/UIBuilder.h"
#include "core/widgets/buttons/Button.h"
#include "core/widgets/buttons/ButtonControlled.h"
#include "core/widgets/buttons/composed/Buttons.h"
#include "core/widgets/buttons/CircularButton.h"
#include "core/widgets/buttons/CopyIcon.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/buttons/ModulableButton.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using XmlNode = rapidxml::xml_node<>;

// Returns the tags with their creators and registers nothing itself. Each creator calls release()
// on what the class's factory made, so the raw pointer it returns has no other owner and the
// caller must take it over. The lambdas capture nothing and the tags are string literals, so the
// list can outlive this call.
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> ButtonWidgetCreators()
{
    const auto button = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return Button::Create(node, title, builder.GetContext()).release();
    };
    // The controlled, circular, modulable and "ibutton" creators also pass on the builder's MIDI
    // assignment manager; the plain, editable and copy icon ones need just the context.
    const auto controlled = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return ButtonControlled::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager())
            .release();
    };
    const auto circular = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return CircularButton::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager()).release();
    };
    const auto ibutton = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        // A free function instead of a class's Create, and it takes the MIDI manager before the
        // context, the reverse of the others.
        return CreateButton(node, title, builder.GetMidiAssignmentManager(), builder.GetContext()).release();
    };
    const auto editable = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return EditableButton::Create(node, title, builder.GetContext()).release();
    };
    const auto modulable = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return ModulableButton::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager()).release();
    };
    const auto copyIcon = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return CopyIcon::Create(node, title, builder.GetContext()).release();
    };
    // Nine tags share seven creators: "icon-button" builds the same class as "button", and
    // "icon-buttoncontrolled" the same as "buttoncontrolled". The creator is not told which tag
    // chose it; it can only see the node.
    return {{"ibutton", ibutton},
            {"copyicon", copyIcon},
            {"modbutton", modulable},
            {"editablebutton", editable},
            {"button", button},
            {"icon-button", button},
            {"buttoncontrolled", controlled},
            {"icon-buttoncontrolled", controlled},
            {"circularbutton", circular}};
}

} // namespace Tarvel::JuceTarvelLib
