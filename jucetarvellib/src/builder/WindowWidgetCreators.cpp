/*
 * Builds the top-level windows and popups and returns their creators as a list of tag and function
 * pairs, leaving the registration to the caller. Three tags share one template that differs only
 * in class and flags, while the titled window first gathers its look from the node and its style.
 * Each component is held by a unique_ptr until it is configured, then released to the caller.
 */
#include "builder/WindowWidgetCreators.h"

#include <climits>
#include <memory>

#include "builder/UIBuilder.h"
#include "language/SShared.h"
#include "language/XMLUtils.h"
#include "graphics/TColour.h"
#include "widgets/windows/ConfirmationButton.h"
#include "widgets/windows/MessagePopup.h"
#include "widgets/windows/ProgressBarPopup.h"
#include "widgets/windows/TWindow.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
using DeclarativeUI::UIBuilder;

namespace
{

// T needs a constructor taking title and flags, a SetTopLevelAttributes method and a conversion to
// SmartComponent. The unique_ptr frees the component if reading the attributes throws.
template <class T>
SmartComponent* CreateTopLevel(UIBuilder& builder, const XmlNode& node, const std::string& title, uint8_t topLevelFlags)
{
    auto component = std::make_unique<T>(title, topLevelFlags);
    component->SetTopLevelAttributes(node, title, builder.GetContext());
    return component.release();
}

// The title parameter names the component, whereas the caption shown to the user comes from the
// window-title attribute. Lookups get both the node and its style.
SmartComponent* CreateWindow(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    WindowAttributes attributes = WindowAttributes::WithDefaultColours();
    const XmlAttribute* windowTitle = GetAttribute("window-title", &node, style);
    // Only absence is rejected here. The dereference that follows depends on
    // ThrowRequiredAttribute not returning.
    if (windowTitle == nullptr)
        ThrowRequiredAttribute("window-title", title, TARVEL_SOURCE_FILE_NAME, __LINE__);
    attributes.title = context.ExpandConstants(std::string(ValueOf(*windowTitle)));
    attributes.titleHeight = GetIntAttribute("title-height", &node, style, 26, constants, INT_MAX);
    attributes.showCloseButton = GetBoolAttributeOrDefault("show-close-button", &node, style, true, constants);
    // The current value of target serves as the default too, so an absent attribute keeps the
    // colour that WithDefaultColours put there.
    const auto colour = [&](const char* name, juce::Colour& target) {
        target = TColour::GetColourAttributeOrDefault(name, &node, style, target, context);
    };
    colour("title-bg-color", attributes.titleBackgroundColour);
    colour("title-text-color", attributes.titleTextColour);
    colour("close-button-hover-color", attributes.closeButtonHoverColour);
    colour("title-separator-color", attributes.titleSeparatorColour);
    attributes.titleTextX = GetFloatAttribute("title-text-x", &node, style, -1.0f, constants, 1e9f);
    attributes.closeButtonSize = GetIntAttribute("close-button-size", &node, style, 0, constants, INT_MAX);
    // The constructor takes the attributes, so they must be filled in before this line; the
    // general top-level attributes follow once the object exists.
    auto window = std::make_unique<TWindow>(title, attributes);
    window->SetTopLevelAttributes(node, title, context);
    return window.release();
}

} // namespace

// The string_view keys point at string literals, which live as long as the program; a key made
// from a temporary string would dangle.
std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> WindowWidgetCreators()
{
    using Flag = TTopLevelComponent::TopLevelFlag;
    // Both popups darken their parent and open centred, while the plain toplevel is only centred.
    constexpr uint8_t kPopupFlags = Flag::DarkeningParent | Flag::CenterOnOpening;
    return {
        {"toplevel",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return CreateTopLevel<TTopLevelComponent>(builder, node, title, Flag::CenterOnOpening);
         }},
        {"window", CreateWindow},
        {"message-popup",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return CreateTopLevel<MessagePopup>(builder, node, title, kPopupFlags);
         }},
        {"progressbar-popup",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return CreateTopLevel<ProgressBarPopup>(builder, node, title, kPopupFlags);
         }},
        {"confirmationbutton",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             // The button also needs the MIDI assignment manager, which is why it cannot go
             // through CreateTopLevel.
             return ConfirmationButton::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager())
                 .release();
         }},
    };
}

} // namespace Tarvel::JuceTarvelLib
