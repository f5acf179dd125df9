/*
 * Creates the text box, code box and search bar widgets and hands their creators out as a list of
 * tag and function pairs, for the caller to register. Each creator reads its settings from the
 * node and returns a raw pointer that the caller takes over.
 */
#include "core/builder/TextWidgetCreators.h"

#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/XMLUtils.h"
#include "core/widgets/textbox/SmartSearchBar.h"
#include "core/widgets/textbox/TextBoxControlled.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::UIBuilder;

namespace
{

// A box bound to the node's "param" when it names one, else a plain box.
SmartComponent* CreateTextBox(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    DeclarativeUI::SShared& context = builder.GetContext();
    const TextBoxAttribute settings = TextBox::GetTextBoxAttribute(node, context);
    // The presence of "param" on the node or its style decides, not the tag: a "textbox" with it
    // becomes a controlled box, and a "textboxcontrolled" without it becomes a plain one.
    if (GetAttribute("param", &node, context.GetNodeStyle(&node)) != nullptr)
    {
        const DeclarativeUI::ParametersAttributes parameters =
            DeclarativeUI::GetParametersAttributes(node, title, context, "param");
        return new TextBoxControlled(title, settings, parameters.paramId, &builder);
    }
    return new TextBox(title, settings);
}

SmartComponent* CreateCodeBox(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    return new CodeBox(title, TextBox::GetTextBoxAttribute(node, builder.GetContext()));
}

SmartComponent* CreateSmartSearchBar(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    return SmartSearchBar::Create(node, title, builder.GetContext()).release();
}

} // namespace

// The tags are views, so they must refer to text that outlives the list, as string literals do.
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> TextBoxWidgetCreators()
{
    return {{"textbox", CreateTextBox},
            {DeclarativeUI::kTextBoxControlledTag, CreateTextBox},
            {"codebox", CreateCodeBox},
            {"smartsearchbar", CreateSmartSearchBar}};
}

} // namespace Tarvel::JuceTarvelLib
