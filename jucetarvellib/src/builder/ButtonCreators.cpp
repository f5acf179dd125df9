// The button tags and their creators.
#include "builder/ButtonCreators.h"

#include "builder/UIBuilder.h"
#include "widgets/buttons/Button.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/buttons/composed/Buttons.h"
#include "widgets/buttons/CircularButton.h"
#include "widgets/buttons/CopyIcon.h"
#include "widgets/buttons/EditableButton.h"
#include "widgets/buttons/ModulableButton.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;
using XmlNode = rapidxml::xml_node<>;

// Returns a new table that pairs nine tags with seven creators. The creators capture nothing, so
// they may outlive this call, and the tag views point at string literals that last as long as the
// program.
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> ButtonWidgetCreators()
{
    // The declared return type gives every creator the same base pointer, whichever class it
    // builds. The release passes ownership to the caller, who must take over or delete the widget.
    const auto button = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return Button::Create(node, title, builder.GetContext()).release();
    };
    // Four of the creators, this one, circular, ibutton and modulable, also pass on the builder's
    // MIDI assignment manager. The plain, editable and copy buttons are built from the context
    // alone.
    const auto controlled = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return ButtonControlled::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager())
            .release();
    };
    const auto circular = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        return CircularButton::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager()).release();
    };
    const auto ibutton = [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
        // This factory function takes the manager before the context, the reverse of the Create
        // methods.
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
    // The icon tags share the creators of their plain forms, so "icon-button" builds a Button just
    // as "button" does. A new tag for an existing class needs only another line here.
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
