/*
 * Builds a subtype panel under a type's item the first time that item is refreshed with a title,
 * then shows, places and focuses it. OnItemRefreshed creates the panel and its zoomable view and
 * registers the panel with the subtypes filter if there is one; OnItemLaidOut sizes both from the
 * item and its title. They are found again by child names made from this component's name and the
 * type, so no pointers to them are kept here. focusedType joins the two keyboard levels: Tab and
 * focus changes set it, and plain arrow keys use it to pick the panel to enter.
 */
#include "rest/presetbrowser/filters/SmartFilledTypes.h"

#include <cmath>

#include "core/graphics/AttributeValue.h"
#include "core/graphics/TextDrawable.h"
#include "rest/presetbrowser/controller/PresetBrowserController.h"
#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/layout/ZoomableComponent.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

namespace
{
// Goes to this component, while kSubtypesSuffix goes to the panels made in OnItemRefreshed. Tab
// and the arrow keys it mentions are handled in keyPressed, so the wording and the key handling
// have to change together.
constexpr const char* kTypesSuffix = ": type. Use Tab to navigate through types, arrow keys to navigate through "
                                     "subtypes, Enter to select a filter or Escape to end filter browsing.";
constexpr const char* kSubtypesSuffix = ": subtype. Use Tab to navigate through types, arrow keys to navigate "
                                        "through subtypes, Enter to select a filter or Escape to end filter browsing.";

// HighlightItem passes this event to a title's mouseEnter and mouseExit, so that highlighting from
// code runs the same handlers as a real pointer.
juce::MouseEvent Synthetic(juce::Component& component)
{
    return MakeSyntheticMouseEvent({0.0f, 0.0f}, &component, {0.0f, 0.0f}, {});
}
} // namespace

SmartFilledTypes::SmartFilledTypes(const std::string& name, const FilledComponentAttributes& record)
    : SmartFilledComponent(name, record)
    , subtypeAttributes(record)
{
    // The subtype panels start from the same record as the types and differ in the fields set
    // here. OnItemRefreshed adds the active border colour per panel.
    subtypeAttributes.elemByRow = 0;
    subtypeAttributes.padding = 6;
    subtypeAttributes.bottomPadding = false;
    subtypeAttributes.itemHeight = 40;
    subtypeAttributes.titleOutOfElement = false;
    subtypeAttributes.elementResize = false;
    // keyPressed takes plain arrow keys for entering the subtypes, so they must not also move
    // between types.
    arrowKeyNavigation = false;
    focusResultsOnClick = true;
    accessibilitySuffix = kTypesSuffix;
}

SmartFilledTypes::~SmartFilledTypes() = default;

std::unique_ptr<SmartFilledTypes> SmartFilledTypes::Create(const XmlNode& node, const std::string& name,
                                                           SShared& context)
{
    auto panel = std::make_unique<SmartFilledTypes>(name, GetFilledComponentAttributes(node, context));
    // The constructor does not receive the context, so it is set here, before any item is
    // refreshed: OnItemRefreshed hands it on to the panels it makes.
    panel->context = &context;
    return panel;
}

// The single place where child names are put together. With a component named "types" and the type
// "Bass", the infix " title " gives "types title Bass"; the spaces belong to the infix, and lookup
// and creation must use the same one.
std::string SmartFilledTypes::ChildName(const char* infix, const std::string& type) const
{
    return getName().toStdString() + infix + type;
}

SmartComponent* SmartFilledTypes::TitleOf(EditableButton& item, const std::string& type)
{
    return item.GetChild(ChildName(" title ", type), false);
}

ZoomableComponent* SmartFilledTypes::ContainerOf(EditableButton& item, const std::string& type)
{
    return dynamic_cast<ZoomableComponent*>(item.GetChild(ChildName(" subtypes filter zoomable ", type), true));
}

SmartFilledComponent* SmartFilledTypes::SubtypesOf(EditableButton& item, const std::string& type)
{
    // Two places are searched: the item's own children, then whatever the zoomable view has
    // attached. The name is compared in the second case so that another attached component is not
    // taken for this type's panel.
    const std::string name = ChildName(" subtypes filter ", type);
    if (auto* panel = dynamic_cast<SmartFilledComponent*>(item.GetChild(name, true)))
        return panel;
    // The zoomable view keeps the panel it shows out of its child records.
    if (ZoomableComponent* container = ContainerOf(item, type))
        if (auto* panel = dynamic_cast<SmartFilledComponent*>(container->GetAttached());
            panel != nullptr && panel->getName().toStdString() == name)
            return panel;
    return nullptr;
}

// Null until both the filter and its controller are set; callers then skip registration or
// focusing.
SearchFilter* SmartFilledTypes::SubtypesFilter() const
{
    if (filter == nullptr || filter->controller == nullptr)
        return nullptr;
    return &filter->controller->searchFilters.subtypes;
}

// The panel is built once and later calls only change its visibility, because SubtypesOf finds the
// existing one. Without a title nothing is built, since the view's position and height depend on
// it.
void SmartFilledTypes::OnItemRefreshed(EditableButton& item, const std::string& type, bool, bool available)
{
    SmartComponent* title = TitleOf(item, type);
    if (title == nullptr)
        return;
    ZoomableComponent* container = ContainerOf(item, type);
    SmartFilledComponent* subtypes = SubtypesOf(item, type);
    if (subtypes == nullptr)
    {
        auto* panel = new SmartFilledComponent(ChildName(" subtypes filter ", type), subtypeAttributes);
        panel->context = context;
        panel->SetRenderContext(GetRenderContext());
        panel->GetCurrentDrawable().SetTextColour(PanelTextColour());
        juce::Font font = item.GetCurrentDrawable().GetTextDrawable().GetFont();
        panel->GetCurrentDrawable().SetFont(font, false);
        panel->GetCurrentDrawable().GetTextDrawable().SetFontSize(29.0f * GetRenderScale());
        panel->GetCurrentDrawable().SetRoundedCorners(0xF);
        panel->GetCurrentDrawable().GetTextDrawable().SetJustification(36);
        // A provisional size; OnItemLaidOut gives the panel its real bounds from the view around
        // it.
        panel->setBounds(0, 0, 200, 100);
        panel->attributes.borderColourActive = attributes.borderColourActive;
        panel->GetCurrentDrawable().SetBorderOn(true);
        // Stays 0 when this component has no border. A positive width is kept at 0.1 or more after
        // scaling: 0.04 at scale 2 gives 0.08 and is raised to 0.1, while an exact 0 stays 0.
        float thickness = 0.0f;
        if (GetCurrentDrawable().GetBorderOn())
        {
            thickness = GetCurrentDrawable().GetBorder().GetThickness() * GetRenderScale();
            if (thickness > 0.0f && thickness < 0.1f)
                thickness = 0.1f;
        }
        panel->GetCurrentDrawable().GetBorder().SetThickness(thickness);
        panel->initialised = true;
        panel->tabConsumed = false;
        panel->accessibilitySuffix = kSubtypesSuffix;
        panel->focusResultsOnClick = true;
        subtypes = panel;
        if (container == nullptr)
        {
            auto* zoomable = new ZoomableComponent(ChildName(" subtypes filter zoomable ", type),
                                                   panel->getName().toStdString(), {}, false, false, true, true);
            zoomable->SetAttributeValue("check-bounds", AttributeValue(false));
            // The y coordinate is the item's vertical middle in this component's coordinates,
            // because the view becomes a child component of this one below. Height example: scale
            // 1, itemHeight 200 and a title 30 high leave 200 - 60 = 140.
            zoomable->setBounds(title->getX(), item.getY() + item.getHeight() / 2, item.getWidth() - 65,
                                static_cast<int>(GetRenderScale() * static_cast<float>(attributes.itemHeight) -
                                                 2.0f * static_cast<float>(title->getHeight())));
            panel->zoomableAncestor = zoomable;
            zoomable->AddSmartChild(panel);
            item.AddSmartChild(zoomable);
            zoomable->setVisible(true);
            // JUCE moves a component to the parent it is added to last, so the view is drawn as a
            // child of this component and can reach beyond the item. It was still added to the
            // item as a smart child, which is where ContainerOf looks for it.
            addAndMakeVisible(zoomable);
            zoomable->UpdateAfterChildrenLoading();
            container = zoomable;
        }
        if (SearchFilter* subtypesFilter = SubtypesFilter())
        {
            // Done only on creation, so later refreshes do not register the panel again.
            // keyPressed reaches the panel through this registration.
            panel->filter = subtypesFilter;
            subtypesFilter->RegisterTypePanel(type, panel);
        }
    }
    // Runs on every refresh, for new and existing panels alike; panel and view are switched
    // together so that no empty view stays behind.
    subtypes->setVisible(available);
    if (container != nullptr)
        container->setVisible(available);
}

void SmartFilledTypes::OnItemLaidOut(size_t index)
{
    // The base class goes first because the position below is read from the item it lays out.
    SmartFilledComponent::OnItemLaidOut(index);
    EditableButton* item = GetItem(index);
    if (item == nullptr)
        return;
    const std::string type = TextOf(*item);
    SmartComponent* title = TitleOf(*item, type);
    ZoomableComponent* container = ContainerOf(*item, type);
    if (title == nullptr || container == nullptr)
        return;
    SmartFilledComponent* subtypes = SubtypesOf(*item, type);
    const int y = item->getY() + item->getHeight() / 2;
    if (subtypes == nullptr)
    {
        // With no panel to size, the view still gets a place: an item at y 100 with height 40 puts
        // it at y 120, 160 high.
        container->setBounds(title->getX(), y, item->getWidth() - 80, 4 * item->getHeight());
        return;
    }
    const float scale = GetRenderScale();
    container->setBounds(title->getX(), y, static_cast<int>(static_cast<float>(subtypePanelWidth) * renderScale),
                         static_cast<int>(scale * static_cast<float>(attributes.itemHeight) -
                                          2.0f * static_cast<float>(title->getHeight())));
    subtypes->setBounds(0, 0, container->getWidth() - 15, container->getHeight());
    subtypes->UpdateChildrenLayout();
    // Replaces the thickness chosen in OnItemRefreshed and follows the render scale on each
    // layout: at scale 1.5 the border is 3 and the corner size 15.
    subtypes->GetCurrentDrawable().GetBorder().SetThickness(2.0f * scale);
    subtypes->GetCurrentDrawable().SetRoundedCornersSize(10.0f * scale);
    container->UpdateChildrenLayout();
}

void SmartFilledTypes::HighlightItem(size_t index)
{
    // Copied before the base call, which may change highlightedIndex; the old title could not be
    // found afterwards.
    const std::optional<size_t> previous = highlightedIndex;
    SmartFilledComponent::HighlightItem(index);
    if (index < items.size())
        if (SmartComponent* title = TitleOf(*items[index], TextOf(*items[index])))
        {
            title->SetForcedHover(true);
            title->repaint();
            title->mouseEnter(Synthetic(*title));
        }
    // Highlighting the same item again must not clear the hover just set. An index past the end
    // highlights no title but still clears the previous one.
    if (previous && *previous != index && *previous < items.size())
        if (SmartComponent* title = TitleOf(*items[*previous], TextOf(*items[*previous])))
        {
            title->SetForcedHover(false);
            title->repaint();
            title->mouseExit(Synthetic(*title));
        }
}

bool SmartFilledTypes::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    if (code == juce::KeyPress::tabKey)
    {
        // Tab moves on only if the current type's item really has the focus; otherwise it first
        // brings the focus back to that item. There is no wrapping: with three types shown and
        // focusedType 2, Tab computes 3, rejects it and focuses item 2 again.
        const int candidate = mods.isShiftDown() ? focusedType - 1 : focusedType + 1;
        if (candidate >= 0 && static_cast<size_t>(candidate) < shownCount &&
            static_cast<size_t>(candidate) < items.size() &&
            juce::Component::getCurrentlyFocusedComponent() == items[static_cast<size_t>(focusedType)].get())
            focusedType = candidate;
        if (static_cast<size_t>(focusedType) < items.size())
        {
            // JUCE gives a component the focus only if it wants keyboard focus, so this has to
            // precede the grab.
            items[static_cast<size_t>(focusedType)]->setWantsKeyboardFocus(true);
            items[static_cast<size_t>(focusedType)]->grabKeyboardFocus();
        }
        // Consumed even at either end, so JUCE's own focus traversal does not carry the focus out
        // of the types.
        return true;
    }
    const bool arrow = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey ||
                       code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    if (arrow && !mods.isAnyModifierKeyDown())
    {
        // focusedType indexes typePanels directly, so the panels have to stand there in the order
        // of the type items. Arrow keys are consumed even when there is no panel to enter.
        if (SearchFilter* subtypesFilter = SubtypesFilter();
            subtypesFilter != nullptr && static_cast<size_t>(focusedType) < subtypesFilter->typePanels.size())
            if (auto* panel = dynamic_cast<SmartFilledComponent*>(
                    subtypesFilter->typePanels[static_cast<size_t>(focusedType)].second))
                panel->FocusBoundaryItem(code == juce::KeyPress::rightKey || code == juce::KeyPress::downKey);
        return true;
    }
    return SmartFilledComponent::keyPressed(key);
}

void SmartFilledTypes::onSmartComponentFocusGained(SmartComponent* component)
{
    // Keeps focusedType in step when focus arrives by another way than Tab. Only shown items count
    // for it, whereas keyboardIndex follows any valid item.
    const size_t index = GetItemIndex(component);
    if (index < shownCount && dynamic_cast<EditableButton*>(component) != nullptr)
        focusedType = static_cast<int>(index);
    if (index < items.size())
        keyboardIndex = index;
}

} // namespace Tarvel::JuceTarvelLib
