/*
 * Builds the window-like widgets of interface descriptions: top-level components, popups, resizing
 * corners and buttons, and the highlight widgets. WindowWidgetCreators returns pairs of tag and
 * creator, which the tag table moves into its slots when it is first used. A creator then reads
 * the node's attributes, in several cases falling back to the node's style, and hands back a raw
 * pointer that the caller owns. Widgets that are still being configured sit in a unique_ptr, so an
 * exception from a bad attribute frees them.
 */
#include "core/builder/WindowWidgetCreators.h"

#include <climits>
#include <limits>
#include <memory>

#include "BasicTools.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TColour.h"
#include "core/widgets/highlight/HighlightContainer.h"
#include "core/widgets/highlight/HighlightMenu.h"
#include "core/widgets/windows/ConfirmationButton.h"
#include "core/widgets/windows/CornerComponents.h"
#include "core/widgets/windows/MessagePopup.h"
#include "core/widgets/windows/ProgressBarPopup.h"
#include "core/widgets/windows/TWindow.h"
#include "core/widgets/windows/WindowResizerButtons.h"

namespace Tarvel::JuceTarvelLib
{

using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;
using DeclarativeUI::UIBuilder;

namespace
{

// T needs a constructor taking the title and the flags, and a SetTopLevelAttributes method. The
// flags come from the tag and not from the node.
template <class T>
SmartComponent* WindowWidgetCreatorsCreateTopLevel(UIBuilder& builder, const XmlNode& node, const std::string& title,
                                                   uint8_t topLevelFlags)
{
    auto component = std::make_unique<T>(title, topLevelFlags);
    // May fail on the node's attributes, so ownership is released only afterwards.
    component->SetTopLevelAttributes(node, title, builder.GetContext());
    return component.release();
}

// The constructor of TWindow takes the finished attributes, so they are all read before the window
// exists; the general top-level attributes follow on the window itself.
SmartComponent* CreateWindow(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    const XmlNode* style = context.GetNodeStyle(&node);
    const auto& constants = context.doubleConstants;
    // Has to come before the colours are read, because the values set here serve as their
    // defaults.
    WindowAttributes attributes = WindowAttributes::WithDefaultColours();
    const XmlAttribute* windowTitle = GetAttribute("window-title", &node, style);
    // The title has no default. The pointer is dereferenced right after this check, so the call
    // must not return.
    if (windowTitle == nullptr)
        ThrowRequiredAttribute("window-title", title, TARVEL_SOURCE_FILE_NAME, __LINE__);
    attributes.title = context.ExpandConstants(std::string(ValueOf(*windowTitle)));
    attributes.titleHeight = GetIntAttribute("title-height", &node, style, 26, constants, INT_MAX);
    attributes.showCloseButton = GetBoolAttributeOrDefault("show-close-button", &node, style, true, constants);
    // Passes the current value of the target as the default, so a colour given neither by the node
    // nor by its style stays as it was.
    const auto colour = [&](const char* name, juce::Colour& target) {
        target = TColour::GetColourAttributeOrDefault(name, &node, style, target, context);
    };
    colour("title-bg-color", attributes.titleBackgroundColour);
    colour("title-text-color", attributes.titleTextColour);
    colour("close-button-hover-color", attributes.closeButtonHoverColour);
    colour("title-separator-color", attributes.titleSeparatorColour);
    attributes.titleTextX = GetFloatAttribute("title-text-x", &node, style, -1.0f, constants, 1e9f);
    attributes.closeButtonSize = GetIntAttribute("close-button-size", &node, style, 0, constants, INT_MAX);
    auto window = std::make_unique<TWindow>(title, attributes);
    window->SetTopLevelAttributes(node, title, context);
    return window.release();
}

// Without a "resizers" attribute the list of names stays empty. With "small,large" it holds
// "small" and "large", split after constants are expanded, so one constant can supply several
// names.
SmartComponent* CreateScaleCorner(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    std::vector<std::string> names;
    if (const XmlAttribute* resizers = FindAttribute(node, "resizers"))
        SplitString(context.ExpandConstants(std::string(ValueOf(*resizers))), names, std::string(","));
    ScaleCornerComponent::ResolutionSource source;
    // The three functions capture the builder itself, not the local parameter, so the builder must
    // outlive the corner. They query it on each call, so a later change of the resolutions or the
    // root is seen.
    source.list = [&builder] {
        std::vector<std::pair<std::string, int>> list;
        for (const auto& entry : builder.GetContext().resolutions)
            list.emplace_back(entry.name, entry.width);
        return list;
    };
    source.select = [&builder](const std::string& name) { builder.SetResolution(name); };
    source.root = [&builder] { return builder.GetRootComponent(); };
    auto corner = std::make_unique<ScaleCornerComponent>(title, std::move(names), std::move(source));
    corner->SetMinScale(GetFloatAttribute("min-scale", &node, context.GetNodeStyle(&node), 0.25f,
                                          context.doubleConstants, std::numeric_limits<float>::max()));
    return corner.release();
}

// Passes no style to the size limits, so they are read from the node alone, unlike the minimum
// scale of the corner above.
SmartComponent* CreateResizableCorner(UIBuilder& builder, const XmlNode& node, const std::string& title)
{
    SShared& context = builder.GetContext();
    ResizableCornerComponent::Limits limits;
    if (const XmlAttribute* mode = FindAttribute(node, "mode"))
    {
        const std::string_view value = ValueOf(*mode);
        // The text is compared exactly and without expanding constants. At most one of the three
        // becomes true; "vertical" sets only verticalOnly, and an unlisted value such as
        // "Vertical" sets all three to false.
        limits.uniform = value == "uniform";
        limits.verticalOnly = value == "vertical";
        limits.horizontalOnly = value == "horizontal";
    }
    const auto& constants = context.doubleConstants;
    limits.minWidth = GetIntAttribute("min-width", &node, nullptr, 0, constants, INT_MAX);
    limits.minHeight = GetIntAttribute("min-height", &node, nullptr, 0, constants, INT_MAX);
    limits.maxHeight = GetIntAttribute("max-height", &node, nullptr, 0x3FFFFFFF, constants, INT_MAX);
    // Everything that reads the node is done by now, so no unique_ptr is needed.
    return new ResizableCornerComponent(title, limits);
}

} // namespace

std::vector<std::pair<std::string_view, DeclarativeUI::WidgetCreator>> WindowWidgetCreators()
{
    using Flag = TTopLevelComponent::TopLevelFlag;
    // Both popups darken their parent and open centred, while "toplevel" is only centred.
    constexpr uint8_t kPopupFlags = Flag::DarkeningParent | Flag::CenterOnOpening;
    // Each tag here needs a row in the widget tag table, or filling the creator registry throws.
    // The creators capture nothing and get their builder on each call.
    return {
        {"toplevel",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return WindowWidgetCreatorsCreateTopLevel<TTopLevelComponent>(builder, node, title, Flag::CenterOnOpening);
         }},
        {"window", CreateWindow},
        {"scalecornercomponent", CreateScaleCorner},
        {"highlightcontainer",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             return HighlightContainer::Create(node, title, builder.GetContext()).release();
         }},
        {"highlight_overlay",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             return HighlightOverlay::Create(node, title, builder.GetContext()).release();
         }},
        {"highlightmenu",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             return HighlightMenu::Create(node, title, builder.GetContext()).release();
         }},
        {"resizablecornercomponent", CreateResizableCorner},
        {"windowresizerbutton",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             return WindowResizerButton::Create(node, title, builder.GetContext()).release();
         }},
        {"windowresizerbuttoncontrolled",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             // Takes the MIDI assignment manager in addition to the context, which matches the
             // kMidi flag of its row; "confirmationbutton" does the same.
             return WindowResizerButtonControlled::Create(node, title, builder.GetContext(),
                                                          builder.GetMidiAssignmentManager())
                 .release();
         }},
        {"message-popup",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return WindowWidgetCreatorsCreateTopLevel<MessagePopup>(builder, node, title, kPopupFlags);
         }},
        {"progressbar-popup",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) {
             return WindowWidgetCreatorsCreateTopLevel<ProgressBarPopup>(builder, node, title, kPopupFlags);
         }},
        {"confirmationbutton",
         [](UIBuilder& builder, const XmlNode& node, const std::string& title) -> SmartComponent* {
             return ConfirmationButton::Create(node, title, builder.GetContext(), builder.GetMidiAssignmentManager())
                 .release();
         }},
    };
}

} // namespace Tarvel::JuceTarvelLib
